#include "database/ConnectedUsers.h"

#include "database/TDatabaseServices.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"

namespace {

const char* const UsersSql =
    "SELECT MON$USER AS USR, MON$REMOTE_ADDRESS AS IPADDRESS, MON$REMOTE_PID AS PID, "
    "MON$REMOTE_PROCESS AS PROCESS FROM MON$ATTACHMENTS";
// Firebird 3 lists its cache writer and garbage collector as attachments too.
const char* const WithoutSystemAttachments = " WHERE MON$SYSTEM_FLAG = 0";

QString Text(const TFbValue& value) { return value.IsNull() ? QString() : value.AsString(); }

QList<TConnectedUser> Read(TFbDatabase& connection, const QString& sql) {
  TFbTransaction transaction(connection);
  transaction.Start();
  QList<TConnectedUser> users;
  {
    TFbStatement statement(connection, transaction);
    statement.Prepare(sql);
    statement.Execute();
    while (statement.Fetch())
      users.append({Text(statement.Field(0)).trimmed(), Text(statement.Field(1)), Text(statement.Field(2)),
                    Text(statement.Field(3))});
  }
  transaction.Commit();
  return users;
}

}  // namespace

QList<TConnectedUser> ReadConnectedUsers(TFbDatabase& connection) {
  try {
    return Read(connection, QString::fromLatin1(UsersSql) + QString::fromLatin1(WithoutSystemAttachments));
  } catch (const EFbError& e) {
    // Servers before Firebird 3 have no system attachments and no such column.
    if (e.SQLCode() != -206) throw;
    return Read(connection, QString::fromLatin1(UsersSql));
  }
}

void TDatabaseServices::ShowConnectedUsers() {
  if (FHost.Busy()) return;  // never competes with an update run or a service for the database
  TFbDatabase connection;    // the list's own attachment, open while the list is shown
  connection.SetDBName(ibDB.DBName());
  connection.SetLibraryName(ibDB.LibraryName());
  connection.ConnectParams() = ibDB.ConnectParams();
  connection.SetSQLDialect(3);
  connection.Open();
  TConnectedUsersRequest request{ReadConnectedUsers(connection)};
  FHost.Prompts().Ask(request);
  connection.Close();
}
