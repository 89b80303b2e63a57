#pragma once
#include "libs/TOperationHost.h"
#include "web/InstalledVersion.h"

#include <QString>

class TFbDatabase;

// Sends the installation's versions (Installed) and registration to the update server at
// ServerURL for AccountId; the registration is read from the database (opened and closed
// here). A refusal by the server is only logged; a failed database read raises.
void ReportClientVersion(TOperationHost& host, TFbDatabase& ibDB, const QString& serverURL, int accountId,
                         const TInstalledVersion& installed);
