/*
 * Splits an isql script's bytes into statements the way isql reads them. Next scans from the saved
 * position, passing over comments and quoted texts, up to the current terminator; Classify then
 * recognises isql's own commands in a copy of the statement with its comments blanked. The
 * position, line count, statement count and terminator persist across calls, so a SET TERM changes
 * how the statements after it are cut. Split calls Next until the script ends and returns every
 * statement.
 */
#include "database/fb/TFbScriptTokenizer.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Bytes from 0x80 up count as word characters, so non-ASCII letters in UTF-8 or a code page stay
// inside words.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}
// The delimiter of a q'...' string: an opening bracket closes with its partner, any other
// character with itself; q'{x}' ends at "}'" and q'!x!' ends at "!'".
char ClosingDelimiter(char open) {
  switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return open;
  }
}

// isql's SET options; a word names one when it is at least the option's short form long
// and the start of its full name (SET AUTO, SET AUTODDL; not SET AU).
struct TSetOption {
  const char* Name;
  int ShortLength;
  TFbScriptCommand Command;
};
// FindSetOption returns the first option that matches, so order decides: SET STAT finds STATS, a
// display setting, before STATISTICS, while SET STATISTICS matches only STATISTICS and stays SQL.
constexpr std::array<TSetOption, 28> SetOptions = {{
    {"AUTODDL", 4, TFbScriptCommand::SetAutoDDL},
    {"BLOBDISPLAY", 4, TFbScriptCommand::Setting},
    {"BAIL", 4, TFbScriptCommand::Setting},
    {"BULK_INSERT", 11, TFbScriptCommand::Unsupported},  // reads data lines after it
    {"COUNT", 5, TFbScriptCommand::Setting},
    {"EXPLAIN", 7, TFbScriptCommand::Setting},
    {"ECHO", 4, TFbScriptCommand::Setting},
    {"GENERATOR", 9, TFbScriptCommand::Sql},
    {"HEADING", 7, TFbScriptCommand::Setting},
    {"KEEP_TRAN_PARAMS", 9, TFbScriptCommand::Setting},
    {"LIST", 4, TFbScriptCommand::Setting},
    {"MAXROWS", 7, TFbScriptCommand::Setting},
    {"NAMES", 5, TFbScriptCommand::SetNames},
    {"PLAN", 4, TFbScriptCommand::Setting},
    {"PLANONLY", 8, TFbScriptCommand::Setting},
    {"ROWCOUNT", 8, TFbScriptCommand::Setting},
    {"ROLE", 4, TFbScriptCommand::Sql},  // the server's: it changes CURRENT_ROLE
    {"STATS", 4, TFbScriptCommand::Setting},
    {"SQLDA_DISPLAY", 13, TFbScriptCommand::Setting},
    {"SQL", 3, TFbScriptCommand::SetDialect},
    {"STATISTICS", 10, TFbScriptCommand::Sql},
    {"TRANSACTION", 5, TFbScriptCommand::SetTransaction},
    {"TERMINATOR", 4, TFbScriptCommand::SetTerm},
    {"TIME", 4, TFbScriptCommand::Setting},
    {"TRUSTED", 7, TFbScriptCommand::Sql},  // SET TRUSTED ROLE
    {"WIDTH", 5, TFbScriptCommand::Setting},
    {"WARNINGS", 7, TFbScriptCommand::Setting},
    {"WNG", 3, TFbScriptCommand::Setting},
}};

const TSetOption* FindSetOption(const QByteArray& word) {
  const QByteArray upper = word.toUpper();
  for (const auto& option : SetOptions)
    if (upper.size() >= option.ShortLength && QByteArray(option.Name).startsWith(upper)) return &option;
  return nullptr;
}

bool Is(const QByteArray& word, const char* keyword) { return word.compare(keyword, Qt::CaseInsensitive) == 0; }
}  // namespace

TFbScriptTokenizer::TFbScriptTokenizer(QByteArray script) : FScript(std::move(script)) {
  // As isql reads a script written on Windows: CR LF is a line end, inside strings too.
  FScript.replace("\r\n", "\n");
  if (FScript.startsWith("\xEF\xBB\xBF")) FPos = 3;
}

std::vector<TFbScriptStatement> TFbScriptTokenizer::Split(const QByteArray& script) {
  std::vector<TFbScriptStatement> statements;
  TFbScriptTokenizer tokenizer(script);
  TFbScriptStatement statement;
  while (tokenizer.Next(statement)) statements.push_back(std::move(statement));
  return statements;
}

bool TFbScriptTokenizer::Next(TFbScriptStatement& statement) {
  const char* s = FScript.constData();
  const qsizetype n = FScript.size();
  for (;;) {
    qsizetype first = -1, end = -1;
    int firstLine = 0;
    QByteArray bare;  // the statement with comments blanked, for recognising client commands
    bool terminated = false;
    // Records the start and line of the first significant byte and moves the end past each one, so
    // Text excludes leading and trailing blanks and comments.
    auto significant = [&](qsizetype from, qsizetype to) {
      if (first < 0) {
        first = from;
        firstLine = FLine;
      }
      bare.append(s + from, to - from);
      end = to;
    };
    auto countLines = [&](qsizetype from, qsizetype to) {
      FLine += static_cast<int>(std::count(s + from, s + to, '\n'));
    };
    while (FPos < n) {
      const char c = s[FPos];
      const char next = FPos + 1 < n ? s[FPos + 1] : '\0';
      if (c == '-' && next == '-') {
        while (FPos < n && s[FPos] != '\n') ++FPos;
        if (first >= 0) bare.append(' ');
      } else if (c == '/' && next == '*') {
        const qsizetype close = FScript.indexOf("*/", FPos + 2);
        // An unclosed block comment runs to the end of the script.
        const qsizetype to = close < 0 ? n : close + 2;
        countLines(FPos, to);
        FPos = to;
        if (first >= 0) bare.append(' ');
      } else if (c == '\'' || c == '"') {
        // A quoted text runs to the next quote of the same kind that is not doubled, or to the end
        // when unclosed; a terminator inside it never ends the statement.
        qsizetype j = FPos + 1;
        for (;;) {
          const qsizetype k = FScript.indexOf(c, j);
          if (k < 0) {
            j = n;
            break;
          }
          if (k + 1 < n && s[k + 1] == c) {
            j = k + 2;  // a doubled quote stands for one
            continue;
          }
          j = k + 1;
          break;
        }
        significant(FPos, j);
        countLines(FPos, j);
        FPos = j;
      } else if ((c == 'q' || c == 'Q') && next == '\'' && FPos + 2 < n && !IsBlank(s[FPos + 2]) &&
                 (FPos == 0 || !IsWordChar(s[FPos - 1]))) {
        const char closer[] = {ClosingDelimiter(s[FPos + 2]), '\''};
        const qsizetype k = FScript.indexOf(QByteArrayView(closer, 2), FPos + 3);  // the delimiter may be a NUL
        // An unclosed q-string runs to the end of the script.
        const qsizetype j = k < 0 ? n : k + 2;
        significant(FPos, j);
        countLines(FPos, j);
        FPos = j;
      } else if (FScript.size() - FPos >= FTerminator.size() &&
                 std::equal(FTerminator.begin(), FTerminator.end(), s + FPos)) {
        FPos += FTerminator.size();
        terminated = true;
        break;
      } else if (IsBlank(c)) {
        if (c == '\n') ++FLine;
        if (first >= 0) bare.append(c);
        ++FPos;
      } else {
        significant(FPos, FPos + 1);
        ++FPos;
      }
    }
    if (first < 0) {
      // Empty statements are not numbered, because FCount only advances for a statement with text.
      if (terminated) continue;  // only blanks and comments between two terminators
      return false;
    }
    statement = TFbScriptStatement();
    statement.Number = ++FCount;
    statement.Line = firstLine;
    statement.Text = FScript.mid(first, end - first);
    // Text after the last terminator is returned unclassified, its argument the terminator it
    // lacks; FPos is then at the end, so the next call returns false.
    if (!terminated) {
      statement.Command = TFbScriptCommand::Unterminated;
      statement.Arguments = {FTerminator};
      return true;
    }
    Classify(statement, bare);
    // The new terminator cuts from the next call on; a BadTerminator or a bare SET TERM leaves the
    // old one.
    if (statement.Command == TFbScriptCommand::SetTerm && !statement.Arguments.isEmpty())
      FTerminator = statement.Arguments.front();
    return true;
  }
}

// Splits on blanks and removes quotes, reading a doubled quote as one quote; a quoted part keeps
// its blanks and joins the bytes around it, so 'a b'c gives the word "a bc".
QList<QByteArray> TFbScriptTokenizer::Words(const QByteArray& text) {
  QList<QByteArray> words;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    QByteArray word;
    while (i < n && !IsBlank(text[i])) {
      const char c = text[i];
      if (c != '\'' && c != '"') {
        word.append(c);
        ++i;
        continue;
      }
      for (++i; i < n; ++i) {
        if (text[i] != c) {
          word.append(text[i]);
        } else if (i + 1 < n && text[i + 1] == c) {
          word.append(c);
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    words.append(word);
  }
  return words;
}

void TFbScriptTokenizer::Classify(TFbScriptStatement& statement, const QByteArray& bare) {
  // Most statements are SQL: look at the first word before splitting the whole text.
  qsizetype firstEnd = 0;
  while (firstEnd < bare.size() && IsWordChar(bare[firstEnd])) ++firstEnd;
  const QByteArray first = bare.left(firstEnd).toUpper();
  static const QList<QByteArray> commands = {"SET",   "COMMIT", "ROLLBACK", "CONNECT",  "EXIT",   "QUIT",
                                             "SHOW",  "HELP",   "INPUT",    "IN",       "OUTPUT", "OUT",
                                             "SHELL", "EDIT",   "BLOBDUMP", "BLOBVIEW", "CREATE", "DROP"};
  // Plain SQL returns here, still classified as Sql with no arguments, without splitting its text
  // into words.
  if (!commands.contains(first) && !bare.startsWith('?')) return;
  const QList<QByteArray> words = Words(bare);
  auto command = [&](TFbScriptCommand kind, int ownWords) {
    statement.Command = kind;
    statement.Arguments = words.mid(ownWords);
  };
  auto failure = [&](TFbScriptCommand kind, int ownWords) {
    statement.Command = kind;
    statement.Arguments = {words.mid(0, ownWords).join(' ')};
  };
  const int count = static_cast<int>(words.size());
  if (first == "SET") {
    const TSetOption* option = count > 1 ? FindSetOption(words[1]) : nullptr;
    // The arguments keep the first words joined: SET FOO BAR gives UnknownSet with the text "SET
    // FOO".
    if (!option) return failure(TFbScriptCommand::UnknownSet, std::min(count, 2));
    if (option->Command == TFbScriptCommand::SetDialect) {
      // SET SQL must go on with DIALECT; the arguments are then the words after it, such as "3".
      if (count < 3 || !Is(words[2], "DIALECT")) return failure(TFbScriptCommand::UnknownSet, std::min(count, 3));
      return command(option->Command, 3);
    }
    if (option->Command == TFbScriptCommand::Unsupported) return failure(option->Command, 2);
    // Options the server handles, such as SET GENERATOR and SET ROLE, stay plain SQL.
    if (option->Command == TFbScriptCommand::Sql) return;
    // SET TIME takes ON or OFF; SET TIME ZONE is not isql's (and not this server's).
    if (std::strcmp(option->Name, "TIME") == 0 && count > 2 && !Is(words[2], "ON") && !Is(words[2], "OFF"))
      return failure(TFbScriptCommand::UnknownSet, 3);
    if (option->Command == TFbScriptCommand::SetTerm) {
      // The new terminator is the next word as written, quotes included (SET TERM "" ;).
      statement.Command = option->Command;
      // Taken from bare rather than from Words, so quotes stay: with ";" as the terminator, SET
      // TERM ^ ; leaves bare as "SET TERM ^ " and the arguments as ["^"]; SET TERM alone gives
      // none.
      statement.Arguments = bare.simplified().split(' ').mid(2);
      // As isql: these would start a comment or a quote, so the terminator could never end.
      if (!statement.Arguments.isEmpty() &&
          std::any_of(statement.Arguments.front().begin(), statement.Arguments.front().end(),
                      [](char c) { return std::strchr("-*/'\"", c) != nullptr; }))
        statement.Command = TFbScriptCommand::BadTerminator;
      return;
    }
    return command(option->Command, 2);
  }
  if (first == "COMMIT" || first == "ROLLBACK") {
    // COMMIT RETAIN, ROLLBACK TO SAVEPOINT and the like are the server's.
    if (count == 1 || (count == 2 && Is(words[1], "WORK")))
      command(first == "COMMIT" ? TFbScriptCommand::Commit : TFbScriptCommand::Rollback, count);
    return;
  }
  // The arguments are the alias followed by the option words Connect reads in pairs.
  if (first == "CONNECT") return command(TFbScriptCommand::Connect, 1);
  if (count == 1 && (first == "EXIT" || first == "QUIT"))
    return command(first == "EXIT" ? TFbScriptCommand::Exit : TFbScriptCommand::Quit, 1);
  if (first == "SHOW" || first == "HELP" || bare.startsWith('?')) return command(TFbScriptCommand::Setting, 1);
  if (first == "CREATE" || first == "DROP") {
    // Only CREATE or DROP DATABASE and CREATE SCHEMA are refused; every other CREATE or DROP stays
    // SQL for the server.
    if (count > 1 && (Is(words[1], "DATABASE") || (first == "CREATE" && Is(words[1], "SCHEMA"))))
      failure(TFbScriptCommand::Unsupported, 2);
    return;
  }
  if (first == "EXIT" || first == "QUIT") return;  // with more words: the server's to judge
  // Every first word still left here (INPUT, IN, OUTPUT, OUT, SHELL, EDIT, BLOBDUMP, BLOBVIEW) is
  // refused, and the argument is that word as written.
  failure(TFbScriptCommand::Unsupported, 1);
}
