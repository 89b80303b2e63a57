#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include "database/fb/TFbScriptStatement.h"

class TFbDatabase;
class TFbTransaction;

// What the error event learns about the statement that failed.
struct TFbScriptError {
  int StatementNo = 0;
  int Line = 0;       // the statement's first line in the script file
  QString Statement;  // its text ("\r\n" shown as "\n")
  int SQLCode = 0;    // the server's SQLCODE; 0 when the script itself is at fault
  QString Message;    // the server's message, or the program's
};

// Runs an SQL script written for Firebird's isql on a database, in the caller's transaction
// and with its parameters. Server statements run one by one in that transaction; COMMIT
// [WORK] and ROLLBACK [WORK] end it and start it again with the same parameters; isql's own
// settings (SET NAMES, SET SQL DIALECT, SET BAIL...) are accepted. DDL runs in the script's
// transaction unless the script says SET AUTODDL ON: from then on, as in isql, each DDL
// statement runs in a transaction of its own that is committed at once (OnDDLCommitted), and
// the other statements stay in the script's transaction. CONNECT 'alias' commits the work so
// far and reattaches the database to the name OnGetDBName gives for the alias.
//
// A failing statement is reported to OnExecuteError and its error raised (EFbError from the
// server, Exception for a fault of the script); the transaction is left active with the work
// not committed, for the caller to roll back. A script with an unknown SET, a command the
// executor cannot run or a last statement without terminator runs no statement at all.
class TFbScriptRunner {
public:
  using TExecuteErrorEvent = std::function<void(const TFbScriptError& error)>;
  using TGetDBNameEvent = std::function<QString(const QString& alias)>;
  using TStatementEvent = std::function<void(const TFbScriptStatement& statement)>;
  using TSkipEvent = std::function<bool(const TFbScriptStatement& statement)>;

  TFbScriptRunner(TFbDatabase& database, TFbTransaction& transaction);

  // Connects the database and starts the transaction when they are not yet, then runs every
  // statement from the first. On return the transaction is active with the script's last
  // work not committed (QUIT leaves it rolled back and ended).
  void ExecuteScript(const QByteArray& script);

  TExecuteErrorEvent OnExecuteError;
  TGetDBNameEvent OnGetDBName;  // without it, CONNECT uses the name as written
  TStatementEvent OnDDLCommitted;
  // After a COMMIT (or a CONNECT, which commits): every statement up to it is committed.
  TStatementEvent OnCommitted;
  // Asked before each server statement; true: the statement is not run (its work is in the
  // database already, committed by an earlier run). isql's own commands always run.
  TSkipEvent OnSkip;

private:
  void Check(const TFbScriptStatement& statement);
  bool Run(const TFbScriptStatement& statement);  // false: stop (EXIT, QUIT)
  void RunSql(const TFbScriptStatement& statement);
  // Under SET AUTODDL ON: runs a DDL statement in a transaction of its own and commits it;
  // false, with nothing run, for any other statement.
  bool RunCommittedDDL(const TFbScriptStatement& statement);
  void SetAutoDDL(const TFbScriptStatement& statement);
  void Connect(const TFbScriptStatement& statement);
  void Restart(bool commit);
  // Runs body; an error is reported to OnExecuteError for the statement and raised again.
  void Guarded(const TFbScriptStatement& statement, const std::function<void()>& body);
  void Report(const TFbScriptStatement& statement, int sqlCode, const QString& message);

  TFbDatabase& FDatabase;
  TFbTransaction& FTransaction;
  int FDialect = 0;
  QString FCharSet;          // from SET NAMES, for the next CONNECT
  bool FAutoDDL = false;     // a script without SET AUTODDL runs in its one transaction
  bool FIsqlAutoDDL = true;  // isql's own switch, which a bare SET AUTODDL toggles
  bool FPending = false;     // statements ran since the transaction started
};
