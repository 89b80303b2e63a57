// The main window's probe of the medical database: connection, versions, edition, users.
#include "app/ufrmMain.h"

#include "Messages.h"
#include "database/DatabaseVersion.h"
#include "database/TestConnection.h"
#include "libs/Format.h"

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

void TfrmMain::ProbeDatabase() {
  {
    const TCloseOnExit closer(ibDB);
    FServerVersion = QString::fromLatin1(Msg::ServerVersionUnknown);
    FPackageNumber = FMetadataMajor = FMetadataMinor = 0;
    // Values of an earlier probe would describe another database if this one fails.
    FEdition = 0;
    FUsersConnected = 0;
    WriteLog(Format(Msg::ConnectingFmt, {ibDB.DBName(), ibDB.LibraryName()}));
    const TFbConnectParams& params = ibDB.ConnectParams();
    TestDatabaseConnection(params.UserName, params.Password, ibDB.DBName(), ibDB.LibraryName(), QString());
    ibDB.Open();

    const TFbVersion server = ibDB.ServerVersion();
    FServerVersion = server.Text;
    WriteLog(Format(Msg::ServerVersionFmt, {FServerVersion, server.Major, server.Minor, ibDB.SQLDialect()}));
    const TFbVersion client = ibDB.ClientVersion();
    WriteLog(Format(Msg::ClientVersionFmt, {client.Text, client.Major, client.Minor}));

    WriteLog(QString::fromLatin1(Msg::CheckingDBVersion));
    ReadDatabaseVersion();
    WriteLog(Format(Msg::DBVersionFmt, {FMetadataMajor, FMetadataMinor, FPackageNumber}));

    ibDB.Open();  // ReadDatabaseVersion closed it
    try {
      // A missing column, a NULL or any other failure means the basic edition.
      const TFbValue edition = ibDB.QueryValue(QStringLiteral("select d_2 from user_registered"));
      if (!edition.IsNull() && edition.AsInteger() == 1) FEdition = 1;
    } catch (const std::exception&) {
    }
  }
  FUsersConnected = CountConnectedUsers();
  WriteLog(Format(Msg::UsersConnectedFmt, {FUsersConnected}));
}

void TfrmMain::ReadDatabaseVersion() {
  const TCloseOnExit closer(ibDB);
  ibDB.Open();
  const std::vector<TFbValue> row = ibDB.QueryRow(QStringLiteral("select version_id,a_2 from user_registered"));
  // A missing row reads as NULLs, and a NULL package number fails its conversion.
  const TFbValue packageNumber = row.size() > 1 ? row[1] : TFbValue();
  FPackageNumber = packageNumber.AsInteger();
  const TMetadataVersion version = ParseMetadataVersion(row.empty() ? QString() : row[0].AsString());
  FMetadataMajor = version.Major;
  FMetadataMinor = version.Minor;
}

int TfrmMain::CountConnectedUsers() {
  const TCloseOnExit closer(ibDB);
  ibDB.Open();
  // Without the server's own attachments, in a fresh transaction each time.
  return ibDB.CountAttachments();
}
