#pragma once
#include <QString>
#include <functional>

class TDBParameters;
class TFbDatabase;
struct TFbScriptError;
class TOperationHost;

// Runs one SQL script of a database update against the medical database (ibDB, pointed at it
// by DBParameters) in a transaction of its own ("write", "nowait", "concurrency"): committed
// when every statement ran, rolled back at the first error, after which the failing statement
// (red) and the whole script source are written to the run log and the error raised again.
// The process's current directory is the script's folder while the script runs and is always
// restored; the connection is closed afterwards and its parameters applied again. A missing
// script is skipped with a maroon line when SkipMissing is set; false then, true when it ran.
// Failed, when given, receives the failing statement's number, line and text; ShownAs, when
// given, names the script in the log (its path inside its package, not a temporary folder).
// ScriptDatabase, when given, names the database a CONNECT 'alias' reaches instead of
// ScriptDatabaseName (and may raise to refuse it).
// How a script of an update run takes part in the run's journal: the statements an earlier
// run committed already are not run again (a line says so), and each commit is reported.
struct TScriptCommits {
  std::function<bool(int statementNo)> CommittedBefore;
  // Alone: a DDL statement committed on its own (SET AUTODDL ON); otherwise every statement
  // up to StatementNo is committed.
  std::function<void(int statementNo, bool alone)> Committed;
};

bool RunScript(TOperationHost& host, TFbDatabase& ibDB, const TDBParameters& dbParameters, bool skipMissing,
               const QString& scriptPath, TFbScriptError* failed = nullptr, const QString& shownAs = QString(),
               const TScriptCommits* commits = nullptr,
               const std::function<QString(const QString& alias)>& scriptDatabase = {});

// The database a script's CONNECT 'alias' reaches: the medical database's server and folder,
// then the alias in lower case; a name with a colon (server:path) is a connection string of
// its own and used as written.
QString ScriptDatabaseName(const TDBParameters& dbParameters, const QString& alias);
