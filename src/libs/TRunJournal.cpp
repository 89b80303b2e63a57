/*
 * Appends one line per update step to a journal file in the updates folder and reads such journals
 * back. Each line is a UTC time, a step and key=value fields, tab-separated with those characters
 * escaped; Append writes it with O_APPEND and fdatasync. A run folder next to the journal holds
 * kept copies of targets. End either deletes the journal and run folder or appends an end record
 * and renames both to their last-run names; the static methods do the same for a journal left by
 * an earlier process.
 */
#include "libs/TRunJournal.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/FileCopy.h"
#include "platform/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Escapes backslash, tab, newline and carriage return so a field never holds the separators;
// "a<tab>b" becomes "a\tb". Multibyte UTF-8 bytes never match these ASCII codes.
QByteArray Escaped(const QString& text) {
  QByteArray out;
  for (const char c : text.toUtf8()) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// A lone trailing backslash is kept, and an unknown escape such as "\x" yields just "x".
QString Unescaped(const QByteArray& text) {
  QByteArray out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return QString::fromUtf8(out);
}

QString WithSlash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + '/'; }

}  // namespace

// As a power cut would at that moment.
void TRunJournal::CutOffIfAsked(const QString& step) {
  // Read once per process. Its form is "step#n": e.g. "report#2" kills the process at the second
  // Record of "report".
  static const QString at = qEnvironmentVariable("HVUPDATE_CUT_OFF_AT");
  if (at.isEmpty()) return;
  // Counts per step name across all journals of the process.
  static QHash<QString, int> seen;
  const int n = ++seen[step];
  if (at == step + QLatin1Char('#') + QString::number(n)) ::kill(::getpid(), SIGKILL);
}

// The first field with that key wins; a missing key gives the same empty text as an empty value.
QString TJournalRecord::Value(const QString& key) const {
  for (const auto& [k, v] : Fields)
    if (k == key) return v;
  return {};
}

QByteArray TRunJournal::Line(const TJournalRecord& record) {
  QByteArray line = record.Time.toUTC().toString(Qt::ISODateWithMs).toUtf8() + '\t' + Escaped(record.Step);
  for (const auto& [key, value] : record.Fields) line += '\t' + Escaped(key) + '=' + Escaped(value);
  return line + '\n';
}

// A line with fewer than two parts, an invalid time or a field without "=" is rejected; a field
// splits at its first "=", so a value may contain "=".
bool TRunJournal::ParseLine(const QByteArray& line, TJournalRecord& record) {
  const QList<QByteArray> parts = line.split('\t');
  if (parts.size() < 2) return false;
  record.Time = QDateTime::fromString(QString::fromUtf8(parts[0]), Qt::ISODateWithMs);
  if (!record.Time.isValid()) return false;
  record.Step = Unescaped(parts[1]);
  record.Fields.clear();
  for (qsizetype i = 2; i < parts.size(); ++i) {
    const qsizetype eq = parts[i].indexOf('=');
    if (eq < 0) return false;
    record.Fields.append({Unescaped(parts[i].left(eq)), Unescaped(parts[i].mid(eq + 1))});
  }
  return true;
}

TJournalRecords TRunJournal::Read(const QString& path) {
  TJournalRecords records;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return records;
  QList<QByteArray> lines = file.readAll().split('\n');
  // A complete file ends with a newline, so the last piece is empty; an unterminated one is
  // dropped. An empty file yields no records.
  lines.removeLast();  // after the last line end: empty, or a line cut off by a power failure
  for (const QByteArray& line : lines) {
    TJournalRecord record;
    if (!line.isEmpty() && ParseLine(line, record)) records.append(record);
  }
  return records;
}

void TRunJournal::Append(const QString& path, const QByteArray& line) {
  const QByteArray name = QFile::encodeName(path);
  const bool created = !QFileInfo::exists(path);
  // O_APPEND places each line at the current end of the file.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const auto fail = [&path] {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    throw Exception(Format(Msg::JournalWriteFmt, {path, reason}));
  };
  if (fd < 0) fail();
  // A short write counts as a failure just like a failed sync.
  const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fdatasync(fd) == 0;
  // Errno is saved across close so the message reports the write or sync error.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  if (!written) fail();
  // Only a file this call created is passed to FlushFolderOf.
  if (created) FlushFolderOf(path);
}

TRunJournal::TRunJournal(const QString& updatesFolder, const QList<QPair<QString, QString>>& startFields)
    : FUpdatesFolder(WithSlash(updatesFolder)), FPath(FUpdatesFolder + QLatin1String(FileName)) {
  // A leftover run folder of a journal that is gone belongs to no run: a new one starts empty.
  if (!QFileInfo::exists(FPath)) QDir(FUpdatesFolder + QLatin1String(RunFolderName)).removeRecursively();
  // An existing journal is not replaced: the start record is appended to it.
  Append(FPath, Line({QDateTime::currentDateTimeUtc(), QStringLiteral("start"), startFields}));
}

TRunJournal::~TRunJournal() = default;

void TRunJournal::Record(const QString& step, const QList<QPair<QString, QString>>& fields) {
  Append(FPath, Line({QDateTime::currentDateTimeUtc(), step, fields}));
  // The version report, the backup check and the rehearsal change nothing of the installation.
  static const QStringList unchanging{QStringLiteral("report"), QStringLiteral("verify"), QStringLiteral("verified"),
                                      QStringLiteral("rehearse"), QStringLiteral("rehearsed")};
  // Any step outside this list marks the run as having changed the installation, which End uses to
  // keep the journal.
  if (!unchanging.contains(step)) FChanged = true;
  // Called after the line is synced, so a cut-off leaves the record on disk.
  CutOffIfAsked(step);
}

void TRunJournal::Carry(const TJournalRecord& record) {
  TJournalRecord carried = record;
  // The copy is tagged carried=1 to set it apart from records of this run.
  carried.Fields.append({QStringLiteral("carried"), QStringLiteral("1")});
  Append(FPath, Line(carried));
}

QString TRunJournal::RunFolder() {
  const QString folder = FUpdatesFolder + QLatin1String(RunFolderName);
  // Created on demand; each call makes sure the folder exists.
  QDir().mkpath(folder);
  return folder;
}

// Example: updates folder "/u" and target "/u/a/b.txt" give "a/b.txt"; the trailing slash keeps
// "/u2/x" from matching, and a target outside gives empty text.
QString TRunJournal::KeptName(const QString& updatesFolder, const QString& target) {
  const QString absolute = QFileInfo(target).absoluteFilePath();
  const QString base = WithSlash(QFileInfo(updatesFolder).absoluteFilePath());
  return absolute.startsWith(base) ? absolute.mid(base.size()) : QString();
}

QString TRunJournal::KeptPathFor(const QString& target) {
  const QString name = KeptName(FUpdatesFolder, target);
  // Mirrors the target's place inside the run folder; empty when the target lies outside the
  // updates folder.
  return name.isEmpty() ? QString() : WithSlash(RunFolder()) + name;
}

// Replaces the current run folder with the last run's, when one exists.
void TRunJournal::TakeOverLastRunFolder() {
  const QString last = FUpdatesFolder + QLatin1String(LastRunFolderName);
  if (!QFileInfo(last).isDir()) return;
  QDir(FUpdatesFolder + QLatin1String(RunFolderName)).removeRecursively();
  QDir(FUpdatesFolder).rename(QLatin1String(LastRunFolderName), QLatin1String(RunFolderName));
  FlushFolderOf(last);
}

void TRunJournal::AppendRecord(const QString& path, const QString& step, const QList<QPair<QString, QString>>& fields) {
  Append(path, Line({QDateTime::currentDateTimeUtc(), step, fields}));
}

// Replaces the last journal and last run folder with the current ones; a journal that cannot be
// renamed throws.
void TRunJournal::Rotate(const QString& updatesFolder) {
  const QString folder = WithSlash(updatesFolder);
  const QString last = folder + QLatin1String(LastFileName);
  QFile::remove(last);
  if (!QFile::rename(folder + QLatin1String(FileName), last))
    throw Exception(Format(Msg::JournalWriteFmt, {last, Msg::JournalNotRenamed}));
  QDir(folder + QLatin1String(LastRunFolderName)).removeRecursively();
  if (QFileInfo(folder + QLatin1String(RunFolderName)).isDir())
    QDir(folder).rename(QLatin1String(RunFolderName), QLatin1String(LastRunFolderName));
  FlushFolderOf(last);
}

void TRunJournal::RemoveLeftover(const QString& updatesFolder) {
  const QString folder = WithSlash(updatesFolder);
  QDir(folder + QLatin1String(RunFolderName)).removeRecursively();
  // A journal that cannot be removed throws, so the leftover is not taken for gone.
  if (!QFile::remove(folder + QLatin1String(FileName)))
    throw Exception(Format(Msg::JournalWriteFmt, {folder + QLatin1String(FileName), Msg::JournalNotRenamed}));
  FlushFolderOf(folder + QLatin1String(FileName));
}

void TRunJournal::End(const QString& result, const QString& message, bool keepAsLast) {
  // Later calls do nothing, so End may run more than once.
  if (FEnded) return;
  FEnded = true;
  // A run that changed nothing, or one not to be kept, leaves neither journal nor run folder.
  if (!FChanged || !keepAsLast) {
    RemoveLeftover(FUpdatesFolder);
    return;
  }
  QList<QPair<QString, QString>> fields{{QStringLiteral("result"), result}};
  if (!message.isEmpty()) fields.append({QStringLiteral("message"), message});
  // The end record is written before Rotate, so the last journal always ends with it.
  Append(FPath, Line({QDateTime::currentDateTimeUtc(), QStringLiteral("end"), fields}));
  Rotate(FUpdatesFolder);
}

// Ends a journal left by an earlier process with no TRunJournal object, the same way End keeps
// one.
void TRunJournal::EndLeftover(const QString& updatesFolder, const QString& result, const QString& message) {
  const QString path = WithSlash(updatesFolder) + QLatin1String(FileName);
  QList<QPair<QString, QString>> fields{{QStringLiteral("result"), result}};
  if (!message.isEmpty()) fields.append({QStringLiteral("message"), message});
  Append(path, Line({QDateTime::currentDateTimeUtc(), QStringLiteral("end"), fields}));
  Rotate(updatesFolder);
}
