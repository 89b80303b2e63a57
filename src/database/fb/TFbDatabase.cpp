#include "database/fb/TFbDatabase.h"
#include "Messages.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"
#include "platform/TBlockingCall.h"

TFbDatabase::~TFbDatabase() {
  try {
    Close();
  } catch (...) {
    // A failed detach at destruction has nobody to tell; the handle is dropped anyway.
  }
}

TFbClientLibrary& TFbDatabase::Library() const {
  // While attached, the library of the attachment; otherwise the one named now (the
  // settings may name another library before the next Open).
  if (Connected() && FLibrary) return *FLibrary;
  auto& library = TFbClientLibrary::Load(FLibraryName);
  FLibrary = &library;
  return library;
}

QByteArray TFbDatabase::ParamBlock() const {
  TFbParamBlock dpb;
  if (!FConnectParams.UserName.isEmpty()) dpb.AddString(isc_dpb_user_name, FConnectParams.UserName, "user_name");
  if (!FConnectParams.UserName.isEmpty() || !FConnectParams.Password.isEmpty())
    dpb.AddString(isc_dpb_password, FConnectParams.Password, "password");
  if (!FConnectParams.RoleName.isEmpty())
    dpb.AddString(isc_dpb_sql_role_name, FConnectParams.RoleName, "sql_role_name");
  if (!FConnectParams.CharSet.isEmpty()) dpb.AddString(isc_dpb_lc_ctype, FConnectParams.CharSet, "lc_ctype");
  dpb.AddInt(isc_dpb_sql_dialect, FSQLDialect);
  dpb.AddConnectTimeout(FConnectParams.ConnectTimeout);
  return dpb.Bytes();
}

void TFbDatabase::Open() {
  if (Connected()) return;
  const QByteArray dpb = ParamBlock();
  auto& library = Library();
  ISC_STATUS_ARRAY status = {};
  const QByteArray name = FDBName.toUtf8();
  Blocking([&](isc_db_handle* handle) {
    library.isc_attach_database(status, 0, name.constData(), handle, static_cast<short>(dpb.size()), dpb.constData());
  });
  if (FbFailed(status)) throw EFbError::FromAttachStatus(library, status, FDBName);
  ++FAttachment;
}

void TFbDatabase::RollBackOpenTransactions() {
  // Work not committed is not kept: what the caller did not commit is rolled back.
  for (auto* transaction : std::vector<TFbTransaction*>(FTransactions)) {
    try {
      if (transaction->Active()) transaction->Rollback();
    } catch (...) {
      transaction->Forget();
    }
  }
}

void TFbDatabase::Close() {
  if (!Connected()) return;
  RollBackOpenTransactions();
  auto& library = *FLibrary;
  ISC_STATUS_ARRAY status = {};
  // The server may write the database out at the last detach.
  Blocking([&](isc_db_handle* handle) { library.isc_detach_database(status, handle); });
  // Whatever the answer, this object no longer holds an attachment it could use.
  FHandle = 0;
  FbCheck(library, status);
}

void TFbDatabase::Drop() {
  RequireConnected();
  RollBackOpenTransactions();
  auto& library = *FLibrary;
  ISC_STATUS_ARRAY status = {};
  Blocking([&](isc_db_handle* handle) { library.isc_drop_database(status, handle); });
  FbCheck(library, status);  // a refused drop leaves the attachment for Close
  FHandle = 0;
}

void TFbDatabase::Blocking(const std::function<void(isc_db_handle* handle)>& call) {
  isc_db_handle handle = FHandle;
  TBlockingCall::Run([&] { call(&handle); });
  FHandle = handle;
}

void TFbDatabase::RequireConnected() const {
  if (!Connected()) throw Exception(Msg::FbNotConnected);
}

TFbVersion TFbDatabase::ServerVersion() {
  RequireConnected();
  auto& library = *FLibrary;
  auto ask = [&](char item) -> QString {
    const char items[] = {item, isc_info_end};
    char buffer[1024] = {};
    ISC_STATUS_ARRAY status = {};
    library.isc_database_info(status, &FHandle, sizeof items, items, sizeof buffer, buffer);
    FbCheck(library, status);
    // [item][len:2][count:1] then count x [len:1][text]: the first text is the engine's.
    if (buffer[0] != item) return QString();
    const int length = library.isc_vax_integer(buffer + 1, 2);
    if (length < 2 || length > static_cast<int>(sizeof buffer) - 3) return QString();
    const auto textLength = static_cast<unsigned char>(buffer[4]);
    if (textLength > length - 2) return QString();
    return QString::fromLatin1(buffer + 5, textLength);
  };
  QString text = ask(static_cast<char>(isc_info_firebird_version));
  if (text.isEmpty()) text = ask(static_cast<char>(isc_info_version));  // servers before Firebird
  return ParseFbVersion(text);
}

TFbVersion TFbDatabase::ClientVersion() const { return FbClientVersion(Library()); }

std::vector<TFbValue> TFbDatabase::QueryRow(const QString& sql) {
  RequireConnected();
  TFbTransaction transaction(*this);
  transaction.Start();
  std::vector<TFbValue> row;
  {
    TFbStatement statement(*this, transaction);
    statement.Prepare(sql);
    statement.Execute();
    if (statement.Fetch()) row = statement.Row();
  }
  transaction.Commit();
  return row;
}

TFbValue TFbDatabase::QueryValue(const QString& sql) {
  auto row = QueryRow(sql);
  return row.empty() ? TFbValue() : row.front();
}

void TFbDatabase::Execute(const QString& sql) {
  RequireConnected();
  TFbTransaction transaction(*this);
  transaction.Start();
  transaction.ExecuteImmediate(sql);
  transaction.Commit();
}

int TFbDatabase::CountAttachments() {
  try {
    return QueryValue(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0")).AsInteger();
  } catch (const EFbError& e) {
    // Servers before Firebird 3 have no system attachments and no such column.
    if (e.SQLCode() != -206) throw;
    return QueryValue(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")).AsInteger();
  }
}
