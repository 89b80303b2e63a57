#pragma once
#include "config/TDBParameters.h"
#include "libs/ProxyChoice.h"
#include "libs/TRunLog.h"
#include "libs/TrustedKeys.h"

#include <QString>

class TFbDatabase;
class TXMLConfig;

// The values the Updater takes from its settings file WebUpdate.conf.
struct TLoadedSettings {
  TDBParameters DBParameters{QStringLiteral("gds32.dll")};
  QString ServerURL;
  QString CheckURL;
  QString DownloadURL;
  QString FirebirdFolder;
  QString CommonFolder;
  bool UseGbak = false;
  bool SkipNonExistingScriptCommands = false;
  bool CheckEmptyFiles = false;
  bool VerifyBackup = true;        // the backup before an update is test-restored and compared
  bool Rehearse = false;           // an update is rehearsed on a copy of the database first
  TProxySetting Proxy;             // the way to the update server
  QList<TTrustedKey> TrustedKeys;  // the keys packages must be signed with; none: not checked
};

// Reads the settings file into Settings, creating it with defaults when it is missing or a
// reset marker asks for it, and applies the connection parameters to Database. Values are
// stored as they are read, so those read before an error stay. Then checks the common
// folder (marker file, writable "updates" folder) and, with usegbak, the backup program.
void LoadSettings(TXMLConfig& srvConfig, TLoadedSettings& settings, TFbDatabase& database, TRunLog& log);
