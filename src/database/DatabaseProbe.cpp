#include "database/DatabaseProbe.h"

#include "Messages.h"
#include "database/DatabaseVersion.h"
#include "database/TestConnection.h"
#include "database/fb/TFbDatabase.h"
#include "platform/Format.h"

namespace {
// Closes the connection when the block is left in any way.
class TCloseOnExit {
public:
  explicit TCloseOnExit(TFbDatabase& database) : FDatabase(database) {}
  ~TCloseOnExit() {
    try {
      FDatabase.Close();
    } catch (...) {
      // A failed detach must not hide the error that ends the block.
    }
  }
  TCloseOnExit(const TCloseOnExit&) = delete;
  TCloseOnExit& operator=(const TCloseOnExit&) = delete;

private:
  TFbDatabase& FDatabase;
};
}  // namespace

void ProbeDatabase(TFbDatabase& ibDB, TDatabaseState& state, TRunLog& log) {
  const TCloseOnExit closer(ibDB);
  state = TDatabaseState{};
  state.ServerVersion = QString::fromLatin1(Msg::ServerVersionUnknown);
  log.WriteLog(Format(Msg::ConnectingFmt, {ibDB.DBName(), ibDB.LibraryName()}));
  const TFbConnectParams& params = ibDB.ConnectParams();
  TestDatabaseConnection(params.UserName, params.Password, ibDB.DBName(), ibDB.LibraryName(), QString(),
                         params.ConnectTimeout);
  ibDB.Open();

  const TFbVersion server = ibDB.ServerVersion();
  state.ServerVersion = server.Text;
  log.WriteLog(Format(Msg::ServerVersionFmt, {state.ServerVersion, server.Major, server.Minor, ibDB.SQLDialect()}));
  const TFbVersion client = ibDB.ClientVersion();
  log.WriteLog(Format(Msg::ClientVersionFmt, {client.Text, client.Major, client.Minor}));

  log.WriteLog(QString::fromLatin1(Msg::CheckingDBVersion));
  ReadDatabaseVersion(ibDB, state);
  log.WriteLog(Format(Msg::DBVersionFmt, {state.MetadataMajor, state.MetadataMinor, state.PackageNumber}));

  ibDB.Open();  // ReadDatabaseVersion closed it
  try {
    // A missing column, a NULL or any other failure means the basic edition.
    const TFbValue edition = ibDB.QueryValue(QStringLiteral("select d_2 from user_registered"));
    if (!edition.IsNull() && edition.AsInteger() == 1) state.Edition = 1;
  } catch (const std::exception&) {
    // The basic edition, as said above.
  }
  // A database left in maintenance looks like any other from here, but no practice user can
  // work with it.
  state.ShutdownMode = ReadShutdownMode(ibDB);
  if (state.ShutdownMode != 0) log.WriteLog(ShutdownStateText(ibDB.DBName(), state.ShutdownMode), TLogColor::clRed);
}

int ReadShutdownMode(TFbDatabase& ibDB) {
  try {
    return ibDB.QueryValue(QStringLiteral("select mon$shutdown_mode from mon$database")).AsInteger();
  } catch (const std::exception&) {
    return 0;  // not known: nothing is claimed
  }
}

QString ShutdownStateText(const QString& database, int mode) {
  const char* name = mode == 1   ? Msg::ShutdownModeMaintenance
                     : mode == 2 ? Msg::ShutdownModeSingle
                                 : Msg::ShutdownModeFull;
  return Format(Msg::DatabaseNotOnlineFmt, {database, name});
}

void ReadDatabaseVersion(TFbDatabase& ibDB, TDatabaseState& state) {
  const TCloseOnExit closer(ibDB);
  ibDB.Open();
  const std::vector<TFbValue> row = ibDB.QueryRow(QStringLiteral("select version_id,a_2 from user_registered"));
  // A missing row reads as NULLs, and a NULL package number fails its conversion.
  const TFbValue packageNumber = row.size() > 1 ? row[1] : TFbValue();
  state.PackageNumber = packageNumber.AsInteger();
  const TMetadataVersion version = ParseMetadataVersion(row.empty() ? QString() : row[0].AsString());
  state.MetadataMajor = version.Major;
  state.MetadataMinor = version.Minor;
}

QString ReadCreationStamp(TFbDatabase& ibDB) {
  const TCloseOnExit closer(ibDB);
  ibDB.Open();
  return ibDB.QueryValue(QStringLiteral("select cast(mon$creation_date as varchar(32)) from mon$database")).AsString();
}

int CountConnectedUsers(TFbDatabase& ibDB) {
  const TCloseOnExit closer(ibDB);
  ibDB.Open();
  // Without the server's own attachments, in a fresh transaction each time.
  return ibDB.CountAttachments();
}
