/*
 * Wraps one Firebird transaction handle that is active while the handle is nonzero. The
 * constructor turns parameter names into a transaction parameter block and adds itself to its
 * database's transaction list; the destructor rolls back and removes itself. Start, StartWith, End
 * and ExecuteImmediateBytes send their client library call through Blocking, which writes the
 * handles back afterwards. So Active() follows what the library did: it fills the handle when a
 * transaction starts and clears it on commit or rollback, but keeps it for the retaining variants.
 */
#include "database/fb/TFbTransaction.h"
#include <algorithm>
#include <map>
#include "Messages.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbDatabase.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TBlockingCall.h"

namespace {
// Built once, on the first call, and shared by all later calls. Keys are lowercase and have no
// "isc_tpb_" prefix, because BuildParamBlock strips both before looking a name up.
const std::map<QString, char>& TpbNames() {
  static const std::map<QString, char> names = {
      {QStringLiteral("consistency"), isc_tpb_consistency},
      {QStringLiteral("concurrency"), isc_tpb_concurrency},
      {QStringLiteral("shared"), isc_tpb_shared},
      {QStringLiteral("protected"), isc_tpb_protected},
      {QStringLiteral("exclusive"), isc_tpb_exclusive},
      {QStringLiteral("wait"), isc_tpb_wait},
      {QStringLiteral("nowait"), isc_tpb_nowait},
      {QStringLiteral("read"), isc_tpb_read},
      {QStringLiteral("write"), isc_tpb_write},
      {QStringLiteral("verb_time"), isc_tpb_verb_time},
      {QStringLiteral("commit_time"), isc_tpb_commit_time},
      {QStringLiteral("ignore_limbo"), isc_tpb_ignore_limbo},
      {QStringLiteral("read_committed"), isc_tpb_read_committed},
      {QStringLiteral("autocommit"), isc_tpb_autocommit},
      {QStringLiteral("rec_version"), isc_tpb_rec_version},
      {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
      {QStringLiteral("restart_requests"), isc_tpb_restart_requests},
      {QStringLiteral("no_auto_undo"), isc_tpb_no_auto_undo},
  };
  return names;
}
}  // namespace

TFbTransaction::TFbTransaction(TFbDatabase& database, const QStringList& params)
    : FDatabase(database), FParamBlock(BuildParamBlock(params)) {
  // The destructor erases this entry, so the database must outlive every transaction made on it.
  FDatabase.FTransactions.push_back(this);
}

TFbTransaction::~TFbTransaction() {
  // A failed rollback is swallowed because a destructor must not throw; the unregistering below
  // still runs.
  try {
    if (Active()) Rollback();
  } catch (...) {
    // Nothing to report to at destruction; the server rolls back at detach.
  }
  auto& list = FDatabase.FTransactions;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The block starts with the version byte, then has one byte per name in the given order. For
// example {"Write", " isc_tpb_NOWAIT", ""} gives version3, write, nowait. Blank entries are
// skipped, and duplicates or conflicting names are passed through unchecked.
QByteArray TFbTransaction::BuildParamBlock(const QStringList& params) {
  QByteArray tpb;
  tpb.append(static_cast<char>(isc_tpb_version3));
  for (const QString& raw : params) {
    QString name = raw.trimmed().toLower();
    if (name.isEmpty()) continue;
    if (name.startsWith(QStringLiteral("isc_tpb_"))) name = name.mid(8);
    // "lock_timeout=5" adds the tag, the length 4 and then the bytes 5,0,0,0. Without "=", a
    // number or with a negative number the value is rejected.
    if (name.startsWith(QStringLiteral("lock_timeout"))) {
      const QString value = name.section(QLatin1Char('='), 1).trimmed();
      bool ok = false;
      const int seconds = value.toInt(&ok);
      if (!ok || seconds < 0) throw Exception(Format(Msg::FbTransactionParamFmt, {raw}));
      tpb.append(static_cast<char>(isc_tpb_lock_timeout));
      tpb.append(char(4));
      // The four bytes go lowest first (little-endian), whatever the host's byte order.
      for (int i = 0; i < 4; ++i) tpb.append(static_cast<char>((seconds >> (8 * i)) & 0xFF));
      continue;
    }
    auto it = TpbNames().find(name);
    if (it == TpbNames().end()) throw Exception(Format(Msg::FbTransactionParamFmt, {raw}));
    tpb.append(it->second);
  }
  return tpb;
}

void TFbTransaction::SetParams(const QStringList& params) { FParamBlock = BuildParamBlock(params); }

void TFbTransaction::Start() {
  if (Active()) return;
  FDatabase.RequireConnected();
  auto& library = FDatabase.Library();
  const QByteArray tpb = FParamBlock;
  Blocking([&](ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction) {
    // Starts a transaction on exactly one database, the connected one, with the stored parameter
    // block.
    library.isc_start_transaction(status, transaction, 1, database, static_cast<int>(tpb.size()), tpb.constData());
  });
}

// The call is any of the four library functions that share the commit signature. An inactive
// transaction raises before the library is called.
void TFbTransaction::End(decltype(&::isc_commit_transaction) call) {
  if (!Active()) throw Exception(Msg::FbTransactionNotActive);
  Blocking([call](ISC_STATUS* status, isc_db_handle*, isc_tr_handle* transaction) { call(status, transaction); });
}

// The handles are written back before FbCheck raises, so after a failed call the object still
// holds whatever handle the library left. The database handle is stored only when the call changed
// it.
void TFbTransaction::Blocking(const TCall& call) {
  auto& library = FDatabase.Library();
  ISC_STATUS_ARRAY status = {};
  const isc_db_handle before = *FDatabase.Handle();
  isc_db_handle database = before;
  isc_tr_handle transaction = FHandle;
  TBlockingCall::Run([&] { call(status, &database, &transaction); });
  FHandle = transaction;
  if (database != before) *FDatabase.Handle() = database;  // as the library would have left it
  FbCheck(library, status);
}

void TFbTransaction::Commit() { End(FDatabase.Library().isc_commit_transaction); }
void TFbTransaction::Rollback() { End(FDatabase.Library().isc_rollback_transaction); }
void TFbTransaction::CommitRetaining() { End(FDatabase.Library().isc_commit_retaining); }
void TFbTransaction::RollbackRetaining() { End(FDatabase.Library().isc_rollback_retaining); }

void TFbTransaction::ExecuteImmediate(const QString& sql, int dialect) { ExecuteImmediateBytes(sql.toUtf8(), dialect); }

void TFbTransaction::ExecuteImmediateBytes(const QByteArray& sql, int dialect) {
  if (!Active()) throw Exception(Msg::FbTransactionNotActive);
  auto& library = FDatabase.Library();
  // A dialect of zero or less falls back to the database's SQL dialect.
  const auto sqlDialect = static_cast<unsigned short>(dialect > 0 ? dialect : FDatabase.SQLDialect());
  Blocking([&](ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction) {
    library.isc_dsql_execute_immediate(status, database, transaction, 0, sql.constData(), sqlDialect, nullptr);
  });
}

// Unlike Start, which returns quietly when active, this raises if a transaction is already
// running.
void TFbTransaction::StartWith(const QByteArray& setTransaction, int dialect) {
  if (Active()) throw Exception(Msg::FbTransactionActive);
  FDatabase.RequireConnected();
  auto& library = FDatabase.Library();
  const auto sqlDialect = static_cast<unsigned short>(dialect > 0 ? dialect : FDatabase.SQLDialect());
  // With a zero handle the statement starts a transaction and hands back its handle.
  Blocking([&](ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction) {
    library.isc_dsql_execute_immediate(status, database, transaction, 0, setTransaction.constData(), sqlDialect,
                                       nullptr);
  });
}
