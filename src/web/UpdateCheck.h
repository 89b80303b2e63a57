#pragma once
#include "libs/TOperationHost.h"
#include "web/InstalledVersion.h"

#include <QString>

// What the update server offers.
struct TServerOffer {
  int AvailablePackageNumber = 0;
  int MetadataMajor = 0;
  int MetadataMinor = 0;
  bool MetadataUpdateRequired = false;
  QString Message;  // trimmed
};

// Asks the update check document at CheckURL what the server offers for Installed. A server
// that demands a newer Updater gets its "Update required" dialog (and, when it asks, the
// settings reset marker), then TNewVersionException.
TServerOffer CheckForUpdates(TOperationHost& host, const QString& serverURL, const QString& checkURL,
                             const TInstalledVersion& installed);
