/*
 * The constructor reads the whole file once, decodes it from Windows-1252, records its line break
 * style and whether it ended with a break, and keeps the lines with any "\r" removed. Every read
 * searches these in-memory lines through Locate, which finds the first matching section, the first
 * matching key in it and where a new key would go; Trim and SplitEntry give reads and writes the
 * same parse. A write edits the line list, then Save joins it and ReplaceFile writes a temporary
 * file, flushes it, renames it over the target and flushes the folder. When saving fails, the line
 * list is restored so memory matches the file.
 */
#include "platform/TIniFile.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {
// Blanks as the profile functions see them: ASCII white space only, so that a value ending in
// a no-break space (a scrambled password may) keeps it.
bool IsBlank(QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Only ASCII blanks are removed: " a" followed by a no-break space and a space becomes "a" with
// the no-break space kept.
QString Trim(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

bool IsQuote(QChar c) { return c == '"' || c == '\''; }

// A value the reader would trim or unquote is written inside double quotes.
QString Quoted(const QString& value) {
  // A value such as " x" or "'a'" is written as "\" x\"" or "\"'a'\"", so reading strips exactly
  // the added pair and returns the original text.
  const bool trimmed = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
  return trimmed || quoted ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// The name inside "[name]" (to the end of the line when "]" is missing), or nothing.
std::optional<QString> SectionName(const QString& line) {
  const QString t = Trim(line);
  if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  // The name starts at index 1, so its length is close - 1: for "[Main]" close is 5, giving mid(1,
  // 4) = "Main". Without "]", a length of -1 takes the rest of the line.
  return Trim(t.mid(1, close < 0 ? -1 : close - 1));
}

// Key and value of a "key=value" line; comments and lines without "=" hold none.
bool SplitEntry(const QString& line, QString& key, QString& value) {
  const QString t = Trim(line);
  if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return false;
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  // eq < 0 means no "=" and eq == 0 means an empty key, as in "=x"; neither counts as an entry.
  if (eq <= 0) return false;
  key = Trim(t.left(eq));
  value = Trim(t.mid(eq + 1));
  // Only one pair of matching quotes is removed: "\"a b\"" gives "a b", while "\"a'" stays as it
  // is.
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return !key.isEmpty();
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes Data to a new file beside Target and renames it over Target once it is on disk.
void ReplaceFile(const QString& target, const QByteArray& data, bool ownerOnly) {
  QString path = target;
  const QFileInfo info(target);
  // A symbolic link is resolved so the rename replaces the file it points to and leaves the link
  // in place; a dangling link gives an empty canonical path and keeps the link's own path.
  if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) path = info.canonicalFilePath();
  const QByteArray native = QFile::encodeName(path);
  struct stat old {};
  const bool exists = ::stat(native.constData(), &old) == 0;
  // Owner-only files always get 0600; otherwise an existing file's permission bits are kept and a
  // new file asks for 0666 under the creation mask.
  const mode_t mode = ownerOnly ? 0600 : exists ? (old.st_mode & 07777) : 0666;

  auto fail = [&](int error, const QByteArray& temp) {
    if (!temp.isEmpty()) ::unlink(temp.constData());
    throw Exception(Format(Msg::IniCannotWrite, {target, SystemError(error)}));
  };
  QByteArray temp;
  int fd = -1;
  // O_EXCL with a random hex suffix makes each temporary name new; up to 100 names are tried while
  // they exist, and any other error raises at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = native + ".~" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) fail(errno, QByteArray());
  }
  if (fd < 0) fail(EEXIST, QByteArray());
  // An existing file keeps its exact permissions; the creation mask may have cut them.
  if ((exists || ownerOnly) && ::fchmod(fd, mode) != 0) {
    // errno is saved before close, which can overwrite it.
    const int e = errno;
    ::close(fd);
    fail(e, temp);
  }
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
    // An interrupted write is retried, and a partial write continues from the bytes already done.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      fail(e, temp);
    }
    done += n;
  }
  // The data reaches the disk before the rename, so after a crash the name holds either the old
  // content or the complete new content.
  if (::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    fail(e, temp);
  }
  if (::close(fd) != 0) fail(errno, temp);
  if (::rename(temp.constData(), native.constData()) != 0) fail(errno, temp);
  // Flushing the folder makes the rename itself durable; a folder that cannot be opened or flushed
  // raises no error, since the new content is already in place.
  const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
}  // namespace

bool TryParseInteger(const QString& text, qint64& value) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == '-';
  int base = 10;
  if (i + 1 < text.size() && text[i] == QLatin1Char('0') && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, a lone sign, or "0x" with no digits is rejected.
  if (i >= text.size()) return false;
  // A negative number may reach 2^63 so that the smallest qint64 can be parsed; a positive one
  // stops at 2^63 - 1.
  const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  quint64 n = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const int d = c >= '0' && c <= '9'                 ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
    if (d < 0) return false;
    // This tests n * base + d <= limit without overflowing: "9223372036854775808" fails on its
    // last digit, while "-9223372036854775808" passes.
    if (n > (limit - static_cast<quint64>(d)) / static_cast<quint64>(base)) return false;
    n = n * static_cast<quint64>(base) + static_cast<quint64>(d);
  }
  // Unsigned 0 - n wraps, so n = 2^63 becomes the smallest qint64 after the cast.
  value = negative ? static_cast<qint64>(0 - n) : static_cast<qint64>(n);
  return true;
}

bool TryParseInteger(const QString& text, int& value) {
  qint64 wide = 0;
  if (!TryParseInteger(text, wide) || wide < INT_MIN || wide > INT_MAX) return false;
  value = static_cast<int>(wide);
  return true;
}

TIniFile::TIniFile(const QString& fileName, TCreateMode mode) : FFileName(fileName), FMode(mode) {
  QFile file(fileName);
  // A missing file leaves no lines, a CRLF break style and a final break, so the first write
  // creates the file.
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) throw Exception(Format(Msg::IniCannotRead, {fileName, file.errorString()}));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw Exception(Format(Msg::IniCannotRead, {fileName, file.errorString()}));
  if (bytes.isEmpty()) return;
  const QString text = Windows1252ToText(bytes);
  // CRLF is chosen when the text contains any CRLF or has no line feed at all; LF only when line
  // feeds appear without any CRLF.
  FLineBreak = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n')) ? QStringLiteral("\r\n")
                                                                                         : QStringLiteral("\n");
  FLines = text.split(QLatin1Char('\n'));
  // Splitting text that ends with a break leaves an empty last element: "a\r\nb\r\n" gives "a\r",
  // "b\r" and "".
  FEndsWithBreak = FLines.back().isEmpty();
  if (FEndsWithBreak) FLines.removeLast();
  for (QString& line : FLines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
}

TIniFile::TLocation TIniFile::Locate(const QString& section, const QString& key) const {
  TLocation at;
  const int count = static_cast<int>(FLines.size());
  int i = 0;
  for (; i < count; ++i) {
    const auto name = SectionName(FLines[i]);
    if (name && SameName(*name, section)) break;
  }
  if (i == count) return at;
  at.SectionLine = i;
  at.InsertAt = i + 1;
  // A section's lines run up to the next section header; the loop goes on past a found key so that
  // InsertAt reaches the section's end.
  for (++i; i < count && !SectionName(FLines[i]); ++i) {
    if (Trim(FLines[i]).isEmpty()) continue;
    at.InsertAt = i + 1;  // new keys go behind the section's last non-blank line
    QString name, value;
    if (at.KeyLine < 0 && SplitEntry(FLines[i], name, value) && SameName(name, key)) at.KeyLine = i;
  }
  return at;
}

std::optional<QString> TIniFile::RawValue(const QString& section, const QString& key) const {
  const TLocation at = Locate(section, Trim(key));
  if (at.KeyLine < 0) return std::nullopt;
  QString name, value;
  SplitEntry(FLines[at.KeyLine], name, value);
  return value;
}

bool TIniFile::SectionExists(const QString& section) const { return Locate(Trim(section), QString()).SectionLine >= 0; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  return RawValue(Trim(section), key).has_value();
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  return RawValue(Trim(section), key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  const auto text = RawValue(Trim(section), key);
  int value = defaultValue;
  // On failure the default is returned, whatever the parse left in value.
  if (!text || !TryParseInteger(*text, value)) return defaultValue;
  return value;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // A line break inside the value would split the entry into separate lines of the file.
  if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
    throw Exception(Format(Msg::IniLineBreakInValue, {section, key, FFileName}));
  bool fits = true;
  // The value is encoded only to check that every character has a Windows-1252 byte; the result is
  // discarded.
  TextToWindows1252(value, &fits);
  if (!fits) throw Exception(Format(Msg::IniNotWindows1252, {section, key, FFileName}));

  const QStringList before = FLines;
  const bool endedWithBreak = FEndsWithBreak;
  const QString stored = Quoted(value);
  const TLocation at = Locate(Trim(section), Trim(key));
  if (at.KeyLine >= 0) {
    QString name, old;
    SplitEntry(FLines[at.KeyLine], name, old);
    // The key keeps its existing spelling and case, but blanks around "=" are dropped: "Key = a"
    // becomes "Key=b".
    FLines[at.KeyLine] = name + QLatin1Char('=') + stored;
  } else if (at.SectionLine >= 0) {
    FLines.insert(at.InsertAt, Trim(key) + QLatin1Char('=') + stored);
    // When the new entry became the last line, the file is made to end with a line break after it.
    if (at.InsertAt == FLines.size() - 1) FEndsWithBreak = true;
  } else {
    // A blank line separates a new section from the previous text, unless the file is empty or
    // already ends with a blank line.
    if (!FLines.isEmpty() && !Trim(FLines.back()).isEmpty()) FLines << QString();
    FLines << QLatin1Char('[') + Trim(section) + QLatin1Char(']') << Trim(key) + QLatin1Char('=') + stored;
    FEndsWithBreak = true;
  }
  try {
    Save();
  } catch (...) {
    FLines = before;  // the file is unchanged, so is this copy of it
    FEndsWithBreak = endedWithBreak;
    throw;
  }
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::EraseSection(const QString& section, bool subSections) {
  const QString name = Trim(section);
  const QString prefix = name + QLatin1Char('\\');
  QStringList kept;
  bool erasing = false, erased = false;
  for (const QString& line : FLines) {
    if (const auto current = SectionName(line))
      erasing = SameName(*current, name) || (subSections && current->startsWith(prefix, Qt::CaseInsensitive));
    if (erasing) {
      erased = true;
      continue;
    }
    kept << line;
  }
  // When nothing matched, the file is not rewritten.
  if (!erased) return;
  const QStringList before = FLines;
  FLines = kept;
  try {
    Save();
  } catch (...) {
    FLines = before;
    throw;
  }
}

void TIniFile::Save() const {
  QString text = FLines.join(FLineBreak);
  // An empty line list writes an empty file, with no line break.
  if (FEndsWithBreak && !FLines.isEmpty()) text += FLineBreak;
  // With cmOwnerOnly the file is rewritten with permissions 0600.
  ReplaceFile(FFileName, TextToWindows1252(text), FMode == cmOwnerOnly);
}
