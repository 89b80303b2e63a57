#pragma once
#include "libs/TRunLog.h"

#include <QString>

class TFbDatabase;

// What the probe learns of the medical database.
struct TDatabaseState {
  QString ServerVersion;
  int PackageNumber = 0;
  int MetadataMajor = 0;
  int MetadataMinor = 0;
  int Edition = 0;
};

// Connects to the medical database, logs the server's and the client's versions, reads the
// version row and the edition into State. State starts from "Unknown" and zeros, so values
// of an earlier probe never describe another database. The connection is closed afterwards,
// also on error.
void ProbeDatabase(TFbDatabase& ibDB, TDatabaseState& state, TRunLog& log);

// PackageNumber, MetadataMajor and MetadataMinor from the database's version row; the
// connection is open during the call and closed after it, also on error.
void ReadDatabaseVersion(TFbDatabase& ibDB, TDatabaseState& state);

// Attachments to the medical database, without the server's own ones.
int CountConnectedUsers(TFbDatabase& ibDB);
