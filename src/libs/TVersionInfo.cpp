#include "libs/TVersionInfo.h"

#include <BuildVersion.h>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

TFixedFileInfo CompiledInfo() {
  TFixedFileInfo info;
  info.FileVersionMS = (uint32_t{HV_VERSION_MAJOR} << 16) | uint32_t{HV_VERSION_MINOR};
  info.FileVersionLS = (uint32_t{HV_VERSION_RELEASE} << 16) | uint32_t{HV_VERSION_BUILD};
  info.ProductVersionMS = info.FileVersionMS;
  info.ProductVersionLS = info.FileVersionLS;
#ifndef NDEBUG
  info.FileFlags = 0x01;
#endif
  return info;
}

QString OwnFileName() {
  const QString path = QCoreApplication::applicationFilePath();
  return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

}  // namespace

TVersionInfo::TVersionInfo(const QString& fileName) : FFileName(fileName) {
  const QString own = OwnFileName();
  if (!own.isEmpty() && QFileInfo(fileName).canonicalFilePath() == own) FInfo = CompiledInfo();
}

TVersionInfo TVersionInfo::Own() { return TVersionInfo(QCoreApplication::applicationFilePath()); }

TVersionInfo::TLongVersion TVersionInfo::FileLongVersion() const {
  if (!FInfo) return {};
  return {FInfo->FileVersionMS, FInfo->FileVersionLS};
}
