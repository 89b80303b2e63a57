#include "packages/PackageUnpack.h"

#include "Messages.h"
#include "libs/Utilities.h"
#include "packages/PackageFiles.h"
#include "packages/TZipFile.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int DBUpdateNameStart = 6;  // after "updDB/"
constexpr int DBUpdateNameLength = 9;
constexpr int FileUpdateNameStart = 9;  // after "updFiles/"
constexpr int FileUpdateNameLength = 8;

void MakeFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return;
  ForceDirectoryPath(folder);
  if (!QFileInfo(folder).isDir()) throw Exception(Format(Msg::CannotCreateFolderFmt, {folder}));
}

// Clears the way for a new file at Target; an existing path the guard refuses stops the unpack.
void RemoveExisting(const QString& target, TRunLog& log) {
  const QFileInfo info(target);
  if (!info.exists() && !info.isSymLink()) return;
  if (!CanDeletePath(target, log))
    throw Exception(Format(Msg::CannotCreateFileFmt, {target, Msg::TargetNotReplaceable}));
  if (info.isDir() && !info.isSymLink())
    DeleteFolder(target, log);
  else
    QFile::remove(target);
}

}  // namespace

std::unique_ptr<TPackage> UnpackPackageArchive(int number, const QString& archiveFile, const QString& folder,
                                               TRunLog& log, const TUnpackProgress& progress) {
  TZipFile zip;
  zip.LoadFromFile(archiveFile);
  // A cut or foreign file would install a package with files silently missing; a link or an
  // unreadable entry found halfway would leave half a package behind.
  zip.CheckArchive();
  const int count = zip.EntryCount();
  if (count == 0) return nullptr;

  auto package = std::make_unique<TPackage>(number);
  const QString base = AppendCharIfMissing(folder, QLatin1Char(PathDelim));
  for (int i = 0; i < count; ++i) {
    const QString raw = zip.EntryName(i);
    // Archives made on Windows may separate folders with backslashes.
    QString name = raw;
    name.replace(QLatin1Char('\\'), QLatin1Char(PathDelim)).replace(QLatin1Char('/'), QLatin1Char(PathDelim));
    if (raw.contains(QLatin1String("updDB")) && raw.contains(QLatin1String("_Version.DBU")))
      package->AddDBUpdate(raw.mid(DBUpdateNameStart, DBUpdateNameLength));
    if (raw.contains(QLatin1String("updFiles")) && raw.contains(QLatin1String(".upd")))
      package->AddUpdate(raw.mid(FileUpdateNameStart, FileUpdateNameLength));
    if (progress) progress(i, count, name, zip.Files[i].Header.UncompressedSize);

    const int cut = name.lastIndexOf(QLatin1Char(PathDelim));
    const QString targetFolder = base + name.left(cut + 1);
    MakeFolder(targetFolder);
    const QString target = targetFolder + name.mid(cut + 1);
    if (zip.IsFolderEntry(i)) {
      MakeFolder(target);
    } else {
      RemoveExisting(target, log);
      zip.ExtractEntryToFile(i, target);
    }
  }
  return package;
}
