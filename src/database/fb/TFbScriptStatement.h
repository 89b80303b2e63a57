#pragma once
#include <QByteArray>
#include <QList>

// What a statement of a script is for the script executor: SQL for the server, or one of
// the commands isql handles itself.
enum class TFbScriptCommand {
  Sql,             // sent to the server as it stands
  Commit,          // COMMIT [WORK]: ends the script's transaction, a new one starts
  Rollback,        // ROLLBACK [WORK]
  SetTransaction,  // SET TRANSACTION ...: server SQL that replaces the script's transaction
  Connect,         // CONNECT 'alias' [USER u] [PASSWORD p] [ROLE r]
  SetTerm,         // SET TERM: applied while splitting
  SetNames,        // SET NAMES cs: the character set of the next CONNECT
  SetDialect,      // SET SQL DIALECT n
  SetAutoDDL,      // SET AUTODDL [ON|OFF]: DDL committed on its own while on
  Setting,         // isql's display settings, SHOW, HELP: accepted, no effect
  Exit,            // EXIT: the rest of the script is not run
  Quit,            // QUIT: the work not committed is rolled back, the rest is not run
  UnknownSet,      // SET with an option isql does not know: an error
  Unsupported,     // INPUT, OUTPUT, SHELL, CREATE DATABASE...: an error
  Unterminated,    // text after the last terminator: an error, as isql reports it
  BadTerminator,   // SET TERM to a text with - * / ' or ": an error, the terminator stays
};

// One statement of a script: its number (counting the statements that are not empty, the
// client commands included), the line of its first character in the file, and its text
// without the terminator and without leading blanks and comments.
struct TFbScriptStatement {
  int Number = 0;
  int Line = 0;
  QByteArray Text;
  TFbScriptCommand Command = TFbScriptCommand::Sql;
  // The words after the command's own words, quotes removed: the new terminator, the
  // character set, the dialect, the database alias and its options; for the errors, the
  // command as written, or the terminator an unterminated statement lacks.
  QList<QByteArray> Arguments;
};
