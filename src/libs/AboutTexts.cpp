/*
 * Gathers system facts from uname and Linux files and, together with the program's version
 * information, turns them into the about box's label texts. ReadSystemFacts only collects raw
 * data, and the Line functions parse it and format the messages. FillAboutTexts calls them in
 * label order and raises when the version information is invalid.
 */
#include "libs/AboutTexts.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <sys/utsname.h>

namespace {

QByteArray ReadWhole(const QString& path) {
  QFile file(path);
  // A missing or unreadable file gives an empty array, which callers treat as absent data.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One value of an os-release file: KEY=value, the value optionally in single or double quotes,
// with backslash escapes inside double quotes.
QString OsReleaseValue(const QByteArray& osRelease, const QString& key) {
  for (const QByteArray& rawLine : osRelease.split('\n')) {
    const QString line = QString::fromUtf8(rawLine).trimmed();
    // The first line starting with KEY= wins, so a request for NAME never matches PRETTY_NAME or a
    // comment line.
    if (!line.startsWith(key + QLatin1Char('='))) continue;
    QString value = line.mid(key.size() + 1);
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
      const bool doubleQuoted = value.front() == '"';
      value = value.mid(1, value.size() - 2);
      // Inside double quotes, each backslash plus the character after it becomes that character,
      // so NAME="A \"B\"" yields A "B". Single-quoted values are not unescaped.
      if (doubleQuoted) value.replace(QRegularExpression(QStringLiteral(R"(\\(.))")), QStringLiteral("\\1"));
    }
    return value.trimmed();
  }
  return QString();
}

}  // namespace

TSystemFacts ReadSystemFacts(const QString& programFile) {
  TSystemFacts facts;
  utsname names{};
  // If uname fails, the kernel fields stay empty, and SystemVersionLine then falls back to
  // "Linux".
  if (::uname(&names) == 0) {
    facts.KernelName = QString::fromLocal8Bit(names.sysname);
    facts.KernelRelease = QString::fromLocal8Bit(names.release);
  }
  // The distribution's release data, where the os-release convention keeps it.
  facts.OsRelease = ReadWhole(QStringLiteral("/etc/os-release"));
  if (facts.OsRelease.isEmpty()) facts.OsRelease = ReadWhole(QStringLiteral("/usr/lib/os-release"));
  facts.MemInfo = ReadWhole(QStringLiteral("/proc/meminfo"));
  const QFileInfo file(programFile);
  // A missing program file leaves FileTime invalid, which BuildFlagsLine shows as an empty time
  // after its prefix.
  if (file.exists()) facts.FileTime = file.lastModified();
  return facts;
}

QString SystemVersionLine(const QString& kernelName, const QString& kernelRelease, const QByteArray& osRelease) {
  QString name = OsReleaseValue(osRelease, QStringLiteral("NAME"));
  if (name.isEmpty()) name = kernelName.isEmpty() ? QStringLiteral("Linux") : kernelName;
  // "6.1.0-18-amd64", "5.15.153.1-microsoft-standard-WSL2", "6.8.12+": the leading numbers.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)")).match(kernelRelease);
  // Missing parts read as 0: "6.1.0-18-amd64" gives 6, 1, 0, and "6.8.12+" gives 6, 8, 12. The
  // build is masked to its low 16 bits.
  const int major = m.captured(1).toInt(), minor = m.captured(2).toInt(), build = m.captured(3).toInt() & 0xFFFF;
  return Format(Msg::AboutSystemFmt, {name, major, minor, build});
}

QString MemoryLine(const QByteArray& memInfo) {
  // The whole text is searched for MemAvailable first; MemFree is used only when no MemAvailable
  // line yields a number.
  for (const char* key : {"MemAvailable:", "MemFree:"})
    for (const QByteArray& line : memInfo.split('\n'))
      if (line.startsWith(key)) {
        bool ok = false;
        // Example: "MemAvailable:   8123456 kB" gives 8123456, the first number after the key.
        const qint64 kb = line.mid(qstrlen(key)).simplified().split(' ').value(0).toLongLong(&ok);
        if (ok) return Format(Msg::AboutMemoryFmt, {kb});
      }
  return QString();
}

QString VersionNumbersText(const TVersionInfo& info) {
  return Format(Msg::AboutVersionFmt, {info.Major(), info.Minor(), info.Release(), info.Build()});
}

QString BuildFlagsLine(uint32_t fileFlags, const QDateTime& fileTime) {
  QStringList parts;
  const std::pair<uint32_t, const char*> flags[] = {{0x01, Msg::AboutFlagDebug},
                                                    {0x02, Msg::AboutFlagPreRelease},
                                                    {0x08, Msg::AboutFlagPrivate},
                                                    {0x20, Msg::AboutFlagSpecial}};
  // Only the four listed bits add words, and other set bits are ignored. Example: flags 0x03 give
  // the debug and pre-release words before the built text.
  for (const auto& [flag, word] : flags)
    if (fileFlags & flag) parts << QString::fromUtf8(word);
  // The default date and time text: the short date and the long time of the system's locale.
  const QLocale locale = QLocale::system();
  const QString time = fileTime.isValid() ? locale.toString(fileTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                                locale.toString(fileTime.time(), QLocale::LongFormat)
                                          : QString();
  parts << QString::fromUtf8(Msg::AboutBuiltPrefix) + time;
  return parts.join(QStringLiteral(", "));
}

QString LanguageLine(const QString& locale) {
  if (locale.isEmpty()) return QString();
  const QLocale l(locale);
  // Both the C locale and a name QLocale cannot resolve give the C language, and so no line.
  if (l.language() == QLocale::C) return QString();
  QString name = QLocale::languageToString(l.language());
  if (l.territory() != QLocale::AnyTerritory)
    name += QStringLiteral(" (") + QLocale::territoryToString(l.territory()) + ')';
  return QString::fromUtf8(Msg::AboutLanguagePrefix) + name;
}

void FillAboutTexts(TAboutTexts& texts, const TVersionInfo& info, const TSystemFacts& facts) {
  texts.OSVersion = SystemVersionLine(facts.KernelName, facts.KernelRelease, facts.OsRelease);
  texts.Memory = MemoryLine(facts.MemInfo);
  if (!info.Valid()) throw Exception(Msg::AboutNoVersionInfo);
  texts.ProductName = info.StringValue(QStringLiteral("FileDescription"));
  texts.Copyright = info.StringValue(QStringLiteral("LegalCopyright"));
  const QString company = info.StringValue(QStringLiteral("CompanyName"));
  // The company is appended only when present, so no separator is left dangling.
  if (!company.isEmpty()) texts.Copyright += QString::fromUtf8(Msg::AboutCompanySeparator) + company;
  texts.Version = QString::fromUtf8(Msg::AboutVersionPrefix) + VersionNumbersText(info);
  texts.Comment1 = info.StringValue(QStringLiteral("Comments"));
  texts.Comment2 = BuildFlagsLine(info.FixedFileInfo()->FileFlags, facts.FileTime);
  texts.Language = LanguageLine(info.Locale());
}
