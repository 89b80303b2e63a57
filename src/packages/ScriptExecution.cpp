#include "packages/ScriptExecution.h"

#include "Messages.h"
#include "config/TDBParameters.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbScriptRunner.h"
#include "database/fb/TFbTransaction.h"
#include "libs/Finally.h"
#include "libs/TOperationHost.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// The script's text for the run log, decoded as the executor reads it: UTF-8 when it reads as
// UTF-8, else the Windows code page.
QStringList SourceLines(const QByteArray& script) {
  QByteArray raw = script;
  if (raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(raw);
  if (utf8.hasError()) text = Windows1252ToText(raw);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QByteArray LoadScript(const QString& scriptPath) {
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(Format(Msg::CannotOpenFileFmt, {scriptPath, file.errorString()}));
  return file.readAll();
}

// Runs Body with the current directory set to Folder, restored afterwards in every case.
template <class TBody>
void InFolder(const QString& folder, TBody body) {
  const QString saved = QDir::currentPath();
  if (!QDir::setCurrent(folder)) throw Exception(Format(Msg::ChangeDirectoryFailedFmt, {folder}));
  Finally(body, [&saved] { QDir::setCurrent(saved); });
}

// Closes the connection and points it at the medical database again; only a failing close
// raises, and only when no error is on its way already.
void Disconnect(TFbDatabase& ibDB, const TDBParameters& dbParameters, bool quiet) {
  try {
    if (ibDB.Connected()) ibDB.Close();
  } catch (...) {
    if (!quiet) {
      dbParameters.AssignTo(&ibDB);
      throw;
    }
  }
  try {
    dbParameters.AssignTo(&ibDB);
  } catch (...) {
    // The script's own outcome is what counts; the next attachment applies them again.
  }
}

void Execute(TOperationHost& host, TFbDatabase& ibDB, const TDBParameters& dbParameters, const QString& scriptPath,
             const QString& shownName, const QByteArray& script, TFbScriptError* failed, const TScriptCommits* commits,
             const std::function<QString(const QString&)>& scriptDatabase) {
  TFbTransaction transaction(ibDB, {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("concurrency")});
  TFbScriptRunner runner(ibDB, transaction);
  runner.OnExecuteError = [&host, failed](const TFbScriptError& e) {
    if (failed) *failed = e;
    host.WriteLog(Format(Msg::ScriptStatementErrorFmt, {e.StatementNo, e.Line, e.Statement}), TLogColor::clRed);
  };
  runner.OnDDLCommitted = [&host, commits](const TFbScriptStatement& statement) {
    if (commits && commits->Committed) commits->Committed(statement.Number, true);
    host.WriteLog(Format(Msg::ScriptDDLCommittedFmt, {statement.Number, statement.Line}), TLogColor::clBlue);
  };
  if (commits && commits->Committed)
    runner.OnCommitted = [commits](const TFbScriptStatement& statement) {
      commits->Committed(statement.Number, false);
    };
  if (commits && commits->CommittedBefore)
    runner.OnSkip = [&host, commits](const TFbScriptStatement& statement) {
      if (!commits->CommittedBefore(statement.Number)) return false;
      host.WriteLog(Format(Msg::ResumeStatementSkippedFmt, {statement.Number, statement.Line}), TLogColor::clMaroon);
      return true;
    };
  runner.OnGetDBName = [&host, &dbParameters, &scriptDatabase](const QString& alias) {
    const QString name = scriptDatabase ? scriptDatabase(alias) : ScriptDatabaseName(dbParameters, alias);
    host.WriteLog(Format(Msg::ScriptSwitchingFmt, {alias, name}), TLogColor::clBlue);
    return name;
  };
  ibDB.Open();
  transaction.Start();
  // On an error the script's work is rolled back, never committed, even when the rollback
  // itself fails (the transaction then ends with the connection).
  try {
    InFolder(QFileInfo(scriptPath).absolutePath() + QLatin1Char('/'), [&] { runner.ExecuteScript(script); });
  } catch (const std::exception& e) {
    try {
      if (transaction.Active()) transaction.Rollback();
    } catch (const std::exception&) {
      // The statement's error is the one to show; the server drops the transaction anyway.
    }
    host.WriteLog(Format(Msg::ScriptErrorFmt, {shownName, ExceptionMessage(e)}));
    const QStringList lines = SourceLines(script);
    if (!lines.isEmpty()) {
      host.WriteLog(Msg::ScriptSourceBegin);
      for (const QString& line : lines) host.WriteLog(Format(Msg::ScriptSourceLineFmt, {line}));
      host.WriteLog(Msg::ScriptSourceEnd);
    }
    throw;
  }
  if (transaction.Active()) transaction.Commit();
}

}  // namespace

QString ScriptDatabaseName(const TDBParameters& dbParameters, const QString& alias) {
  // A whole connection string (server:path) names its database itself.
  if (alias.contains(QLatin1Char(':'))) return alias;
  return IncludeTrailingSeparator(dbParameters.Server + QLatin1Char(':') + dbParameters.Path) + alias.toLower();
}

bool RunScript(TOperationHost& host, TFbDatabase& ibDB, const TDBParameters& dbParameters, bool skipMissing,
               const QString& scriptPath, TFbScriptError* failed, const QString& shownAs, const TScriptCommits* commits,
               const std::function<QString(const QString&)>& scriptDatabase) {
  const QString shownName = shownAs.isEmpty() ? scriptPath : shownAs;
  host.ShowProgressAndLog(Format(Msg::LoadingScriptFmt, {shownName}));
  if (skipMissing && !QFileInfo::exists(scriptPath)) {
    host.WriteLog(Format(Msg::ScriptMissingSkippedFmt, {shownName}), TLogColor::clMaroon);
    return false;
  }
  host.WriteLog(Format(Msg::ExecuteScriptFmt, {shownName}), TLogColor::clBlue);
  const QByteArray script = LoadScript(scriptPath);
  dbParameters.AssignTo(&ibDB);
  try {
    Execute(host, ibDB, dbParameters, scriptPath, shownName, script, failed, commits, scriptDatabase);
  } catch (...) {
    Disconnect(ibDB, dbParameters, true);
    throw;
  }
  Disconnect(ibDB, dbParameters, false);
  return true;
}
