/*
 * Runs an isql script against a database. The tokenizer splits and classifies the script's bytes;
 * Check then refuses the whole script if any statement is faulty; and Run handles each statement
 * in order, sending SQL to the server in the caller's transaction and carrying out isql's own
 * commands here. The dialect, the SET NAMES character set, the two AUTODDL switches and the
 * pending flag are shared across statements and reset at the start of each ExecuteScript. Every
 * failure passes through Guarded, which reports the statement's number, line and text to
 * OnExecuteError before raising the error again.
 */
#include "database/fb/TFbScriptRunner.h"
#include <QStringDecoder>
#include <vector>
#include "Messages.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbScriptTokenizer.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Windows1252.h"

namespace {
// Scripts for the product are UTF-8 or the Windows code page.
QString ScriptText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // The decoder is stateless, so hasError concerns this text alone; one invalid UTF-8 sequence
  // anywhere makes the whole text be read as Windows-1252, not only the faulty part.
  if (utf8.hasError()) text = Windows1252ToText(bytes);
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// An empty string when the statement has no arguments, so callers can compare it or test it for
// emptiness without checking the list.
QString FirstArgument(const TFbScriptStatement& statement) {
  return statement.Arguments.isEmpty() ? QString() : ScriptText(statement.Arguments.front());
}
}  // namespace

TFbScriptRunner::TFbScriptRunner(TFbDatabase& database, TFbTransaction& transaction)
    : FDatabase(database), FTransaction(transaction) {}

void TFbScriptRunner::ExecuteScript(const QByteArray& script) {
  // The whole script is split first, so every SET TERM is already applied and every statement is
  // classified before Check sees any of them.
  const std::vector<TFbScriptStatement> statements = TFbScriptTokenizer::Split(script);
  // A script the executor cannot run to its end is refused before it changes anything.
  for (const auto& statement : statements) Guarded(statement, [&] { Check(statement); });
  // Each run starts from the database's dialect and isql's defaults: no character set from SET
  // NAMES, DDL in the script's transaction, and isql's switch on, so that a first bare SET AUTODDL
  // turns it off.
  FDialect = FDatabase.SQLDialect();
  FCharSet.clear();
  FAutoDDL = false;
  FIsqlAutoDDL = true;
  // Open does nothing when already attached, and the transaction starts only when it is not
  // active, so a caller's open work carries on into the script.
  FDatabase.Open();
  if (!FTransaction.Active()) FTransaction.Start();
  // Work the caller did before the script does not count as pending, so a SET TRANSACTION before
  // any script statement rolls it back instead of being refused.
  FPending = false;
  for (const auto& statement : statements) {
    bool goOn = true;
    // Guarded raises again, so a failing statement ends the loop by exception; only EXIT and QUIT
    // stop it through a false return.
    Guarded(statement, [&] { goOn = Run(statement); });
    if (!goOn) break;
  }
}

void TFbScriptRunner::Guarded(const TFbScriptStatement& statement, const std::function<void()>& body) {
  try {
    body();
  } catch (const EFbError& e) {
    // Server errors keep their SQLCODE; faults of the script itself are reported with 0.
    Report(statement, e.SQLCode(), e.Message());
    throw;
  } catch (const Exception& e) {
    Report(statement, 0, e.Message());
    throw;
  }
}

// Statement kinds the tokenizer marked as faults become exceptions here, with the statement's line
// and its first argument: the command as written, or the terminator an unterminated statement
// lacks.
void TFbScriptRunner::Check(const TFbScriptStatement& statement) {
  switch (statement.Command) {
    case TFbScriptCommand::Unterminated:
      throw Exception(Format(Msg::ScriptUnterminatedFmt, {statement.Line, FirstArgument(statement)}));
    case TFbScriptCommand::BadTerminator:
      throw Exception(Format(Msg::ScriptBadTerminatorFmt, {FirstArgument(statement), statement.Line}));
    case TFbScriptCommand::UnknownSet:
      throw Exception(Format(Msg::ScriptUnknownSetFmt, {FirstArgument(statement), statement.Line}));
    case TFbScriptCommand::Unsupported:
      throw Exception(Format(Msg::ScriptUnsupportedFmt, {FirstArgument(statement), statement.Line}));
    case TFbScriptCommand::SetDialect: {
      const QString dialect = FirstArgument(statement);
      // Only the exact texts 1, 2 and 3 pass, so "03" is refused and the later toInt in Run always
      // yields one of these three values.
      if (dialect != QLatin1String("1") && dialect != QLatin1String("2") && dialect != QLatin1String("3"))
        throw Exception(Format(Msg::ScriptDialectFmt, {dialect, statement.Line}));
      break;
    }
    case TFbScriptCommand::Connect:
      if (FirstArgument(statement).isEmpty()) throw Exception(Format(Msg::ScriptConnectNameFmt, {statement.Line}));
      break;
    case TFbScriptCommand::SetAutoDDL: {
      const QString value = FirstArgument(statement).toUpper();
      // SET AUTODDL takes nothing, ON or OFF in any case; a second word, as in SET AUTODDL ON NOW,
      // is refused, and the message shows all the words.
      if (statement.Arguments.size() > 1 ||
          (!value.isEmpty() && value != QLatin1String("ON") && value != QLatin1String("OFF")))
        throw Exception(
            Format(Msg::ScriptAutoDDLValueFmt, {ScriptText(statement.Arguments.join(' ')), statement.Line}));
      break;
    }
    default: break;
  }
  // The client library reads a statement up to its first NUL: the server would run less
  // than the file says.
  if (statement.Text.contains('\0')) throw Exception(Format(Msg::ScriptNulByteFmt, {statement.Line}));
}

bool TFbScriptRunner::Run(const TFbScriptStatement& statement) {
  switch (statement.Command) {
    case TFbScriptCommand::Sql:
      // A skipped statement is not run at all: it does not mark the transaction as pending and is
      // never tried as committed DDL.
      if (!OnSkip || !OnSkip(statement)) RunSql(statement);
      break;
    case TFbScriptCommand::Commit:
      // Restart raises when the commit fails, so OnCommitted is called only after a commit that
      // succeeded.
      Restart(true);
      if (OnCommitted) OnCommitted(statement);
      break;
    case TFbScriptCommand::Rollback: Restart(false); break;
    case TFbScriptCommand::SetTransaction:
      // isql rolls back what is pending here; a script must not lose its work unseen.
      if (FPending) throw Exception(Format(Msg::ScriptSetTransactionFmt, {statement.Line}));
      // With nothing pending, the old transaction holds no script work; the new one is started
      // with the statement's own text as its parameters, in the script's current dialect.
      if (FTransaction.Active()) FTransaction.Rollback();
      FTransaction.StartWith(statement.Text, FDialect);
      break;
    case TFbScriptCommand::Connect:
      Connect(statement);
      if (OnCommitted) OnCommitted(statement);
      break;
    case TFbScriptCommand::SetNames:
      // SET NAMES without a word leaves the earlier choice in place.
      if (!statement.Arguments.isEmpty()) FCharSet = FirstArgument(statement);
      break;
    case TFbScriptCommand::SetDialect: FDialect = FirstArgument(statement).toInt(); break;
    case TFbScriptCommand::SetAutoDDL: SetAutoDDL(statement); break;
    case TFbScriptCommand::Exit: return false;
    case TFbScriptCommand::Quit:
      // No new transaction is started, so the transaction is left ended.
      if (FTransaction.Active()) FTransaction.Rollback();
      return false;
    default: break;  // SET TERM was applied while splitting; settings have no effect here
  }
  return true;
}

void TFbScriptRunner::SetAutoDDL(const TFbScriptStatement& statement) {
  const QString value = FirstArgument(statement).toUpper();
  // Worked example from the start state (switch on): a bare SET AUTODDL turns it off and a second
  // one turns it on again, while ON or OFF set it directly; FAutoDDL then always follows isql's
  // switch.
  FIsqlAutoDDL = value.isEmpty() ? !FIsqlAutoDDL : value == QLatin1String("ON");
  FAutoDDL = FIsqlAutoDDL;
}

bool TFbScriptRunner::RunCommittedDDL(const TFbScriptStatement& statement) {
  // The statement is prepared in a transaction of its own only to learn its type; anything that is
  // not DDL is rolled back unrun, and RunSql prepares it a second time in the script's
  // transaction.
  TFbTransaction ddl(FDatabase);
  ddl.Start();
  TFbStatement prepared(FDatabase, ddl);
  prepared.PrepareBytes(statement.Text, FDialect);
  if (prepared.StatementType() != isc_info_sql_stmt_ddl) {
    ddl.Rollback();
    return false;
  }
  prepared.Execute();
  ddl.Commit();
  // OnDDLCommitted is called only after the commit has succeeded.
  if (OnDDLCommitted) OnDDLCommitted(statement);
  return true;
}

void TFbScriptRunner::RunSql(const TFbScriptStatement& statement) {
  if (FAutoDDL && RunCommittedDDL(statement)) return;
  // Set before the statement runs, so a statement that fails still counts as pending work.
  FPending = true;
  // The client library's pre-parser of immediate statements (it looks for CREATE DATABASE)
  // knows no q'...' strings and stops at a quote inside one; such statements run prepared,
  // as isql runs every statement.
  if (!statement.Text.contains("q'") && !statement.Text.contains("Q'")) {
    try {
      // Immediate execution needs no statement handle; only the error with SQLSTATE 07002 falls
      // through to the prepared path, and any other error is raised.
      FTransaction.ExecuteImmediateBytes(statement.Text, FDialect);
      return;
    } catch (const EFbError& e) {
      // A statement that returns rows (SELECT, a selectable EXECUTE BLOCK) is refused before
      // it runs; it runs prepared, its rows read and dropped.
      if (e.SQLState() != QLatin1String("07002")) throw;
    }
  }
  TFbStatement prepared(FDatabase, FTransaction);
  prepared.PrepareBytes(statement.Text, FDialect);
  prepared.Execute();
  if (prepared.StatementType() == isc_info_sql_stmt_select ||
      prepared.StatementType() == isc_info_sql_stmt_select_for_upd)
    while (prepared.Fetch()) {
    }
}

void TFbScriptRunner::Restart(bool commit) {
  // An inactive transaction is simply started again; FPending is cleared only after Start
  // succeeds.
  if (FTransaction.Active()) {
    if (commit)
      FTransaction.Commit();
    else
      FTransaction.Rollback();
  }
  FTransaction.Start();
  FPending = false;
}

void TFbScriptRunner::Connect(const TFbScriptStatement& statement) {
  const QString alias = FirstArgument(statement);
  // Without OnGetDBName the alias is used unchanged as the database name.
  const QString name = OnGetDBName ? OnGetDBName(alias) : alias;
  // The work done on the database left behind belongs to the script: it is kept.
  if (FTransaction.Active()) FTransaction.Commit();
  // The script's transaction has just been committed, so Close only rolls back other transactions
  // still registered as active on the attachment.
  FDatabase.Close();
  FDatabase.SetDBName(name);
  auto& params = FDatabase.ConnectParams();
  const auto& words = statement.Arguments;
  // Options are read in pairs after the alias, their keywords in any case: for CONNECT 'db' USER u
  // PASSWORD, USER sets u, while the unpaired PASSWORD is skipped and the earlier password is
  // kept. Unknown keywords are skipped as well.
  for (qsizetype i = 1; i + 1 < words.size(); i += 2) {
    const QByteArray option = words[i].toUpper();
    if (option == "USER")
      params.UserName = ScriptText(words[i + 1]);
    else if (option == "PASSWORD")
      params.Password = ScriptText(words[i + 1]);
    else if (option == "ROLE")
      params.RoleName = ScriptText(words[i + 1]);
  }
  // Without SET NAMES, the connection keeps the character set it already had.
  if (!FCharSet.isEmpty()) params.CharSet = FCharSet;
  FDatabase.Open();
  FTransaction.Start();
  FPending = false;
}

void TFbScriptRunner::Report(const TFbScriptStatement& statement, int sqlCode, const QString& message) {
  // Without a handler nothing is built; Guarded still raises the error.
  if (!OnExecuteError) return;
  TFbScriptError error;
  error.StatementNo = statement.Number;
  error.Line = statement.Line;
  error.Statement = ScriptText(statement.Text);
  error.SQLCode = sqlCode;
  error.Message = message;
  OnExecuteError(error);
}
