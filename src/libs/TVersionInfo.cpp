/*
 * Gives version information only for the running program's own file, from numbers compiled in
 * through BuildVersion.h. The constructor compares canonical paths; any other file leaves FInfo
 * empty, so Valid is false and every number reads 0.
 */
#include "libs/TVersionInfo.h"

#include "Messages.h"

#include <BuildVersion.h>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

TFixedFileInfo CompiledInfo() {
  TFixedFileInfo info;
  // Major in the high 16 bits, minor in the low: major 3, minor 12 gives (3 << 16) | 12 =
  // 0x0003000C.
  info.FileVersionMS = (uint32_t{HV_VERSION_MAJOR} << 16) | uint32_t{HV_VERSION_MINOR};
  info.FileVersionLS = (uint32_t{HV_VERSION_RELEASE} << 16) | uint32_t{HV_VERSION_BUILD};
  info.ProductVersionMS = info.FileVersionMS;
  info.ProductVersionLS = info.FileVersionLS;
#ifndef NDEBUG
  // Only builds without NDEBUG set the 0x01 flag, which the header lists as debug.
  info.FileFlags = 0x01;
#endif
  return info;
}

TVersionStrings CompiledStrings() {
  TVersionStrings strings;
  strings.Values = {{QStringLiteral("FileDescription"), QString::fromUtf8(Msg::VersionFileDescription)},
                    {QStringLiteral("LegalCopyright"), QString::fromUtf8(Msg::VersionLegalCopyright)},
                    {QStringLiteral("CompanyName"), QString::fromUtf8(Msg::CompanyName)},
                    {QStringLiteral("Comments"), QString::fromUtf8(Msg::VersionComments)},
                    {QStringLiteral("FileVersion"), QStringLiteral(HV_VERSION_TEXT)}};
  // Fixed, since the strings come from the program's messages.
  strings.Locale = QStringLiteral("en_US");
  return strings;
}

QString OwnFileName() {
  const QString path = QCoreApplication::applicationFilePath();
  // canonicalFilePath resolves links and is empty for a path that does not exist.
  return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

}  // namespace

TVersionInfo::TVersionInfo(const QString& fileName) : FFileName(fileName) {
  const QString own = OwnFileName();
  // The empty check keeps a nonexistent fileName (canonical path empty) from matching an empty own
  // path; a link to the program does match.
  if (!own.isEmpty() && QFileInfo(fileName).canonicalFilePath() == own) {
    FInfo = CompiledInfo();
    FStrings = CompiledStrings();
  }
}

TVersionInfo::TVersionInfo(const QString& fileName, const TFixedFileInfo& info, const TVersionStrings& strings)
    : FFileName(fileName), FInfo(info), FStrings(strings) {}

TVersionInfo TVersionInfo::Own() { return TVersionInfo(QCoreApplication::applicationFilePath()); }

TVersionInfo::TLongVersion TVersionInfo::FileLongVersion() const {
  // Not valid gives {0, 0}, so Major, Minor, Release and Build all read 0.
  if (!FInfo) return {};
  return {FInfo->FileVersionMS, FInfo->FileVersionLS};
}
