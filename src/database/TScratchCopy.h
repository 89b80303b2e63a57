#pragma once
#include <QString>

// A copy of the live database made while it stays online: the backup file the server wrote
// and the scratch database restored from it, both beside the live file on the server and
// never under the live database's own names.
struct TScratchCopy {
  QString Server;      // as the services manager is reached; empty: the local engine
  QString BackupFile;  // server-side path
  QString Database;    // server-side path of the scratch database
  bool Restored = false;
  QString Mark;  // the mark of these files in the updates folder (TScratchMark); empty: none
  // How a connection reaches the scratch database.
  QString ConnectionString() const { return Server.isEmpty() ? Database : Server + QLatin1Char(':') + Database; }
};
