#pragma once
#include <ibase.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TFbDatabase;

// A transaction on one database with explicit parameters, named as Firebird names them
// ("write", "nowait", "concurrency", "read_committed", "rec_version", "lock_timeout=5"...).
// A transaction still active when it is destroyed, or when its database closes, is rolled back.
class TFbTransaction {
public:
  explicit TFbTransaction(TFbDatabase& database, const QStringList& params = DefaultParams());
  ~TFbTransaction();
  TFbTransaction(const TFbTransaction&) = delete;
  TFbTransaction& operator=(const TFbTransaction&) = delete;

  static QStringList DefaultParams() {
    return {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("concurrency")};
  }
  // The transaction parameter block of the names; raises Exception for an unknown name.
  static QByteArray BuildParamBlock(const QStringList& params);

  void SetParams(const QStringList& params);  // takes effect at the next Start
  const QByteArray& ParamBlock() const { return FParamBlock; }
  TFbDatabase& Database() const { return FDatabase; }
  bool Active() const { return FHandle != 0; }
  isc_tr_handle* Handle() { return &FHandle; }

  void Start();  // the database must be connected; no effect when active
  void Commit();
  void Rollback();
  void CommitRetaining();
  void RollbackRetaining();
  // Runs one statement that returns no rows (DDL, DML, EXECUTE BLOCK) in this transaction,
  // in the given SQL dialect (0: the database's).
  void ExecuteImmediate(const QString& sql, int dialect = 0);
  // The same with the statement's bytes as they stand (a script's text reaches the server
  // unchanged, in the connection's character set).
  void ExecuteImmediateBytes(const QByteArray& sql, int dialect = 0);
  // Starts the transaction by a SET TRANSACTION statement instead of the parameter block;
  // the next Start uses the parameter block again.
  void StartWith(const QByteArray& setTransaction, int dialect = 0);

private:
  friend class TFbDatabase;
  void Forget() { FHandle = 0; }
  void End(decltype(&::isc_commit_transaction) call);
  using TCall = std::function<void(ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction)>;
  // Runs a call of the client library on copies of the handles, off the event loop's thread
  // (TBlockingCall), takes the handles back and raises the error the status reports.
  void Blocking(const TCall& call);

  TFbDatabase& FDatabase;
  QByteArray FParamBlock;
  isc_tr_handle FHandle = 0;
};
