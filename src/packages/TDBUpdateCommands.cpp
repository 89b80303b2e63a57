/*
 * Reads a database update's command file into lines and interprets them. It trims and classifies
 * lines, reads "#major.minor" headers, tells SQL scripts from programs by extension and groups
 * lines into blocks. LoadFromFile or LoadFromText must fill a TDBUpdateCommands before Line,
 * Blocks or the free functions that take one are used. CheckPackage loads the file itself and
 * walks its headers with ParseBlockHeader, which advances the caller's index. It uses them to
 * decide whether any pending block needs a backup or a logout.
 */
#include "packages/TDBUpdateCommands.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Every code point up to and including space counts as trimmable, so tabs, CR and other control
// characters go, while non-ASCII spaces stay.
bool IsTrimmed(QChar c) { return c.unicode() <= 0x20; }

// Integer with leading blanks and a sign allowed; anything else, or overflow, gives 0.
int StrToIntDef0(const QString& text) {
  // Example: " -12" skips the blank, takes the sign and gives -12; "12 " gives 0 at the trailing
  // blank; "+" alone gives 0 at the empty check below.
  int i = 0;
  while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  if (i >= text.size()) return 0;
  // Accumulates in 64 bits so the bound test sees an overflow; allowing up to 2147483648 lets
  // "-2147483648" through, while "2147483648" becomes 0 at the final check.
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const ushort c = text[i].unicode();
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return 0;
  }
  if (negative) value = -value;
  return value > 2147483647LL ? 0 : static_cast<int>(value);
}

// Only a to z are raised, so the result does not depend on the locale and other letters are left
// as they are.
QString AsciiUpper(QString s) {
  for (QChar& c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return s;
}

// Tests the first character after trimming, so "  #1.2" counts as a header line.
bool StartsWith(const QString& line, char c) {
  const QString t = TrimDBULine(line);
  return !t.isEmpty() && t[0] == QLatin1Char(c);
}

// A flag word counts only directly after the "@" (its first occurrence at the second character).
bool HasFlag(const QString& upperTrimmed, const char* word) { return upperTrimmed.indexOf(QLatin1String(word)) == 1; }

}  // namespace

// Returns the whole string when nothing is trimmable at its ends, and an empty one when every
// character is.
QString TrimDBULine(const QString& line) {
  int b = 0, e = line.size();
  while (b < e && IsTrimmed(line[b])) ++b;
  while (e > b && IsTrimmed(line[e - 1])) --e;
  return line.mid(b, e - b);
}

// Only the first non-trimmed character decides: "#", "@" and ";" lines are header, flag and
// comment whatever follows, and any other non-blank line is a command.
TDBULineKind ClassifyDBULine(const QString& line) {
  const QString t = TrimDBULine(line);
  if (t.isEmpty()) return TDBULineKind::Blank;
  switch (t[0].unicode()) {
    case '#': return TDBULineKind::Header;
    case '@': return TDBULineKind::Flag;
    case ';': return TDBULineKind::Comment;
    default: return TDBULineKind::Command;
  }
}

TMetadataVersion ParseHeaderVersion(const QString& headerLine) {
  // Major is read from index 1 up to the first dot, taking the "#" to sit at index 0; "#3.12"
  // gives 3 and 12, and "#3. 12" also gives minor 12 since leading blanks are allowed.
  const int dot = headerLine.indexOf(QLatin1Char('.'));
  // Without a dot the major is 0 and the minor is parsed from the whole line, so a header such as
  // "#5" reads as 0.0.
  if (dot < 0) return {StrToIntDef0(QString()), StrToIntDef0(headerLine)};
  return {StrToIntDef0(headerLine.mid(1, dot - 1)), StrToIntDef0(headerLine.mid(dot + 1))};
}

bool HasCommandExtension(const QString& extension, const QString& command) {
  // The extension may stand anywhere in the command, not only at its end, so "patch.sql" and
  // "TOOL.EXE /q" both match; only the command is upper-cased.
  return AsciiUpper(command).contains(QLatin1Char('.') + extension);
}

TDBUCommandKind CommandKind(const QString& command) {
  // Example: "CONV.EXE DATA.SQL" contains both extensions and is Sql.
  if (HasCommandExtension(QStringLiteral("SQL"), command)) return TDBUCommandKind::Sql;
  if (HasCommandExtension(QStringLiteral("EXE"), command)) return TDBUCommandKind::Program;
  return TDBUCommandKind::Unknown;
}

void TDBUpdateCommands::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(Format(Msg::CannotOpenFileFmt, {fileName, file.errorString()}));
  LoadFromText(file.readAll());
}

void TDBUpdateCommands::LoadFromText(const QByteArray& bytes) {
  QByteArray raw = bytes;
  // A UTF-8 byte-order mark is dropped so it does not become part of the first line.
  if (raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(raw);
  // On any invalid UTF-8 the whole input is reread as Latin-1, where every byte maps to one
  // character.
  if (utf8.hasError()) text = QString::fromLatin1(raw);
  FLines.clear();
  int start = 0;
  // CR, LF and CR LF each end a line: "a\r\nb\n\nc" gives "a", "b", "" and "c".
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) continue;
    FLines.append(text.mid(start, i - start));
    if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // Text after the last break is the final line; a trailing break adds no empty line.
  if (start < text.size()) FLines.append(text.mid(start));
}

const QString& TDBUpdateCommands::Line(int index) const {
  if (index < 0 || index >= Count()) throw Exception(Format(Msg::ListIndexOutOfBoundsFmt, {index}));
  return FLines[index];
}

QVector<TDBUBlock> TDBUpdateCommands::Blocks() const {
  QVector<TDBUBlock> blocks;
  int i = 0;
  // The bound is Count() - 1, so a header on the last line is never visited.
  while (i < Count() - 1) {
    if (!StartsWith(FLines[i], '#')) {
      ++i;
      continue;
    }
    TDBUBlock block;
    block.HeaderIndex = i;
    block.Version = ParseHeaderVersion(FLines[i]);
    ++i;
    // Flags are read only from the run of "@" lines right after the header; "@" lines after a
    // blank or comment are skipped below without effect.
    for (int f = i; f < Count() && StartsWith(FLines[f], '@'); ++f) {
      const QString flag = AsciiUpper(TrimDBULine(FLines[f]));
      block.NoBackup = block.NoBackup || HasFlag(flag, "NOBACKUP");
      block.NoLogout = block.NoLogout || HasFlag(flag, "NOLOGOUT");
    }
    // Moves i past flags, blanks and comments to the first command, or to the next header, which
    // breaks as a Header kind.
    while (i < Count()) {
      const TDBULineKind kind = ClassifyDBULine(FLines[i]);
      if (kind != TDBULineKind::Flag && kind != TDBULineKind::Blank && kind != TDBULineKind::Comment) break;
      ++i;
    }
    // Commands run until the next header; comment lines are dropped but blank lines stay as
    // commands.
    for (; i < Count() && !StartsWith(FLines[i], '#'); ++i)
      if (ClassifyDBULine(FLines[i]) != TDBULineKind::Comment) block.Commands.append({i, FLines[i]});
    blocks.append(block);
  }
  return blocks;
}

std::pair<bool, bool> ParseBlockHeader(const TDBUpdateCommands& file, int& index, TMetadataVersion database) {
  // Line raises for an index past the end, so this reads only within the file.
  const TMetadataVersion block = ParseHeaderVersion(file.Line(index));
  ++index;
  int first = index;
  while (StartsWith(file.Line(first), '@')) ++first;  // raises when the "@" lines run to the end
  // A block asks for nothing unless the database is below its version and the first line after its
  // flags names an SQL script. A blank or comment line there also counts as no script. Index then
  // stays just past the header, and the caller's scan passes the flags as ordinary lines.
  if (!(database < block) || !HasCommandExtension(QStringLiteral("SQL"), file.Line(first))) return {false, false};
  // Both needs start set and only flags clear them: database 3.1, header "#3.2", "@NOLOGOUT",
  // "a.sql" gives (true, false).
  std::pair<bool, bool> result{true, true};
  while (StartsWith(file.Line(index), '@')) {
    const QString flag = AsciiUpper(TrimDBULine(file.Line(index)));
    if (HasFlag(flag, "NOBACKUP")) result.first = false;
    if (HasFlag(flag, "NOLOGOUT")) result.second = false;
    ++index;
  }
  return result;
}

QString DBUpdateFolder(const QString& updateFolder, const QString& package) {
  QString folder = updateFolder;
  // An empty folder gives the relative "updDB/<package>/"; a separator already present is not
  // doubled.
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char(PathDelim))) folder += QLatin1Char(PathDelim);
  return folder + QStringLiteral("updDB") + QLatin1Char(PathDelim) + package + QLatin1Char(PathDelim);
}

TPackageCheck CheckPackage(const QString& updateFolder, const QString& package, TMetadataVersion database,
                           const TShowProgress& showProgress) {
  TPackageCheck check;
  TDBUpdateCommands file;
  file.LoadFromFile(DBUpdateFolder(updateFolder, package) + QLatin1String(DBUCommandFileName));
  int i = 0;
  // Same bound as Blocks: a header on the last line is not checked.
  while (i < file.Count() - 1) {
    if (showProgress)
      showProgress(Format(Msg::PreprocessDBUpdatesFmt, {package}), true, Msg::CheckingCaption, i, file.Count());
    if (!StartsWith(file.Line(i), '#')) {
      ++i;
      continue;
    }
    // Advances i past the header, and for a pending block past its flags too.
    const auto [backup, logout] = ParseBlockHeader(file, i, database);
    check.NeedBackup = check.NeedBackup || backup;
    check.NeedLogout = check.NeedLogout || logout;
    if (check.NeedBackup) check.NeedLogout = true;  // a backup always needs the others logged out
    // Once both are set no later block can change the answer, so the rest of the file is not read.
    if (check.NeedBackup && check.NeedLogout) break;
  }
  return check;
}
