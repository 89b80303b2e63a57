#include "PackageArchives.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace PackageArchives {

QByteArray RunTool(const QString& program, const QStringList& args, const QString& folder, const QByteArray& input) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(program, args);
  p.write(input);
  p.closeWriteChannel();
  const bool finished = p.waitForFinished(120000);
  EXPECT_TRUE(finished) << program.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

void Zip(const QString& folder, const QString& archive, const QStringList& names, const QStringList& options) {
  QFile::remove(archive);
  QDir().mkpath(QFileInfo(archive).path());
  RunTool("zip", QStringList{"-q"} + options + QStringList{archive} + names, folder);
}

void ZipFiles(const QString& folder, const QString& archive, const QMap<QString, QByteArray>& files) {
  QDir(folder).removeRecursively();
  for (auto it = files.begin(); it != files.end(); ++it) WriteFile(folder + QLatin1Char('/') + it.key(), it.value());
  Zip(folder, archive, files.keys());
}

void PythonZip(const QString& archive, const QList<TRawEntry>& entries) {
  // Entries travel as hex on standard input, so any name or byte survives.
  QByteArray input;
  for (const auto& e : entries)
    input += e.Name.toUtf8().toHex() + ' ' + (e.Data.isEmpty() ? QByteArray("-") : e.Data.toHex()) + ' ' +
             QByteArray::number(e.Mode) + '\n';
  const QString script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for line in sys.stdin.read().split('\n'):
        if not line: continue
        name, data, mode = line.split(' ')
        name = bytes.fromhex(name).decode('utf-8')
        data = b'' if data == '-' else bytes.fromhex(data)
        info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_STORED if name.endswith('/') else zipfile.ZIP_DEFLATED
        info.create_system = 3
        mode = int(mode)
        info.external_attr = (mode << 16) | (0x10 if name.endswith('/') else 0)
        z.writestr(info, data)
)";
  QDir().mkpath(QFileInfo(archive).path());
  RunTool("python3", {"-c", script, archive}, QString(), input);
}

QList<qint64> LocalHeaderOffsets(const QString& archive) {
  const QByteArray out = RunTool(
      "python3",
      {"-c", "import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.header_offset)", archive});
  QList<qint64> offsets;
  for (const QByteArray& line : out.split('\n'))
    if (!line.isEmpty()) offsets << line.toLongLong();
  return offsets;
}

QMap<QString, QByteArray> Tree(const QString& folder) {
  QMap<QString, QByteArray> tree;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  const QDir base(folder);
  while (it.hasNext()) {
    it.next();
    const QString rel = base.relativeFilePath(it.filePath());
    if (it.fileInfo().isDir())
      tree.insert(rel + "/", QByteArray());
    else
      tree.insert(rel, ReadFile(it.filePath()));
  }
  return tree;
}

}  // namespace PackageArchives
