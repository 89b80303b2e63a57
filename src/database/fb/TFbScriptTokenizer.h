#pragma once
#include <QByteArray>
#include <vector>
#include "database/fb/TFbScriptStatement.h"

// Splits an SQL script into statements the way Firebird's isql reads a script file: each
// statement ends at the current terminator (";" at first, changed by SET TERM); a terminator
// inside '...' strings, "..." identifiers, q'{...}' strings, -- and /* */ comments does not
// count. Statements of blanks and comments only are skipped. A UTF-8 byte order mark at the
// start is ignored; lines end at "\n" ("\r\n" works the same). The script stays as bytes:
// what the server receives is what the file holds.
class TFbScriptTokenizer {
public:
  explicit TFbScriptTokenizer(QByteArray script);

  // The next statement, classified; false after the last. Text after the last terminator
  // comes as one statement of kind Unterminated.
  bool Next(TFbScriptStatement& statement);
  // The terminator in force at the current position.
  const QByteArray& Terminator() const { return FTerminator; }

  // Every statement of a script.
  static std::vector<TFbScriptStatement> Split(const QByteArray& script);
  // The words of a client command: split at blanks, '...' and "..." unquoted.
  static QList<QByteArray> Words(const QByteArray& text);

private:
  static void Classify(TFbScriptStatement& statement, const QByteArray& bare);

  QByteArray FScript;
  qsizetype FPos = 0;
  int FLine = 1;
  int FCount = 0;
  QByteArray FTerminator = QByteArrayLiteral(";");
};
