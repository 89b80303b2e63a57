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
  int ShutdownMode = 0;  // MON$SHUTDOWN_MODE: 0 online, 1 maintenance, 2 single-user, 3 full
};

// The database's shutdown mode as the server reports it over ibDB's open connection; 0 when it
// cannot be read.
int ReadShutdownMode(TFbDatabase& ibDB);
// The red line for a database that is not online: what it is and what brings it online.
QString ShutdownStateText(const QString& database, int mode);

// Connects to the medical database, logs the server's and the client's versions, reads the
// version row, the edition and the shutdown mode into State (a database that is not online is
// a red line). State starts from "Unknown" and zeros, so values
// of an earlier probe never describe another database. The connection is closed afterwards,
// also on error.
void ProbeDatabase(TFbDatabase& ibDB, TDatabaseState& state, TRunLog& log);

// PackageNumber, MetadataMajor and MetadataMinor from the database's version row; the
// connection is open during the call and closed after it, also on error.
void ReadDatabaseVersion(TFbDatabase& ibDB, TDatabaseState& state);

// When the database was created (a restore creates it anew), as the server says; the
// connection is open during the call and closed after it.
QString ReadCreationStamp(TFbDatabase& ibDB);

// Attachments to the medical database, without the server's own ones.
int CountConnectedUsers(TFbDatabase& ibDB);
