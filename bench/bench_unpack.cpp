// Package unpack against "unzip -oq" on the same archive in the same run: a package of about
// 64 MB in about 2,000 files (text, binaries, already-compressed data) made by the zip command.
// The program's side is the very code an update run unpacks with (UnpackPackageArchive).
// Usage: bench_unpack [MiB] [files] [folder]
#include "libs/TRunLog.h"
#include "packages/PackageUnpack.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Discards every log line, so the unpack is timed without writing any output.
class TQuietLog : public TRunLog {
public:
  void WriteLog(const QString&, TLogColor, bool) override {}
};

// Peak resident memory of this process in KiB since the last ResetPeak.
long PeakKiB() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Parses VmRSS the way PeakKiB parses VmHWM, so main can subtract the size before an unpack from
// the peak after it.
long CurrentKiB() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Resets the peak to the current size, so the next PeakKiB covers only what follows.
void ResetPeak() {
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Appends random words until at least size bytes are held, then cuts the result to exactly size.
// The longest word has 12 characters, so reserving size plus 16 covers the last overshoot without
// a reallocation.
QByteArray TextData(QRandomGenerator& rng, int size) {
  static const char* words[] = {"update ", "patient ",  "record ", "invoice ",     "table ", "select ", "insert ",
                                "where ",  "practice ", "\r\n",    "appointment ", "0123 ",  "value "};
  QByteArray b;
  b.reserve(size + 16);
  while (b.size() < size) b += words[rng.bounded(int(std::size(words)))];
  b.truncate(size);
  return b;
}

QByteArray BinaryData(QRandomGenerator& rng, int size) {
  // Code-like: runs of repeated bytes and small numbers between random ones.
  QByteArray b(size, '\0');
  // One byte in four is random. The rest is (i/64)%16: bytes 0 to 63 get 0, bytes 64 to 127 get 1,
  // and after 16 such blocks the values start again at 0.
  for (int i = 0; i < size; ++i) b[i] = rng.bounded(4) == 0 ? char(rng.bounded(256)) : char((i / 64) % 16);
  return b;
}

QByteArray CompressedData(QRandomGenerator& rng, int size) {
  QByteArray b(size, '\0');
  // Only size/4 whole words are filled, so for a size of 70 the last 2 bytes stay zero.
  rng.fillRange(reinterpret_cast<quint32*>(b.data()), size / 4);
  return b;
}

bool WriteFile(const QString& path, const QByteArray& data) {
  // Creates the parent folders first; everything before the last slash is taken as the folder.
  QDir().mkpath(path.left(path.lastIndexOf('/')));
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Builds the package tree; returns its total size.
qint64 MakeTree(const QString& root, qint64 bytes, int files) {
  QRandomGenerator rng(4711);
  // With the defaults, 64 MiB over 2000 files gives an average of 33554 bytes. Each file's size is
  // drawn from 0 to 67107 and raised to at least 64, so the total only comes near the requested
  // size. The kind follows i%3: text files go under updDB, one folder per 300 indices, and the
  // others go under updFiles, one folder per 400 indices with 7 subfolders.
  const int average = int(bytes / files);
  qint64 total = 0;
  for (int i = 0; i < files; ++i) {
    const int size = std::max(64, int(rng.bounded(2 * average)));
    QString folder = i % 3 == 0 ? QString("updDB/DB%1/").arg(i / 300, 7, 10, QChar('0'))
                                : QString("updFiles/FU%1/sub%2/").arg(i / 400, 6, 10, QChar('0')).arg(i % 7);
    QByteArray data;
    QString name;
    switch (i % 3) {
      case 0:
        data = TextData(rng, size);
        name = QString("script%1.sql").arg(i);
        break;
      case 1:
        data = BinaryData(rng, size);
        name = QString("module%1.dll").arg(i);
        break;
      default:
        data = CompressedData(rng, size);
        name = QString("image%1.jpg").arg(i);
        break;
    }
    // A failed write ends the build with -1, which main treats as failure.
    if (!WriteFile(root + "/" + folder + name, data)) return -1;
    total += data.size();
  }
  return total;
}

// Counts every file in all subfolders, hidden ones too, and sums their sizes without reading their
// contents. The count is written to files, which is reset first.
qint64 TreeBytes(const QString& root, int& files) {
  qint64 total = 0;
  files = 0;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    total += it.fileInfo().size();
    ++files;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 64;
  const int files = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;
  QTemporaryDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) + "/hv-bench-XXXXXX" : QString());
  if (!dir.isValid()) return 1;
  const QString source = dir.filePath("source"), archive = dir.filePath("hvpack_1.zip");
  const qint64 total = MakeTree(source, mib * 1024 * 1024, files);
  if (total < 0) return 1;
  // zip runs inside the source folder, so the entry names are relative to it, with no leading
  // path.
  if (QProcess::execute("sh", {"-c", QString("cd '%1' && zip -qr '%2' .").arg(source, archive)}) != 0) return 1;
  std::printf("package: %d files, %.1f MiB, archive %.1f MiB\n", files, total / 1048576.0,
              QFileInfo(archive).size() / 1048576.0);
  QProcess::execute("sh", {"-c", QString("cat '%1' > /dev/null").arg(archive)});  // both start from a warm cache

  TQuietLog log;
  const int rounds = 3;
  qint64 ours = 0, tool = 0, bestOurs = -1, bestTool = -1;
  long peakGrowth = 0;
  for (int round = 0; round < rounds; ++round) {
    // Each round unpacks into new folders, so neither side finds files of an earlier round to
    // overwrite.
    const QString a = dir.filePath(QString("~ours%1").arg(round)), b = dir.filePath(QString("unzip%1").arg(round));
    const long before = CurrentKiB();
    ResetPeak();
    QElapsedTimer t;
    t.start();
    try {
      UnpackPackageArchive(1, archive, a, log);
    } catch (const std::exception& e) {
      std::printf("unpack failed: %s\n", e.what());
      return 1;
    }
    const qint64 o = t.nsecsElapsed();
    // Growth is the peak after the unpack minus the resident size before it; the largest growth of
    // all rounds is kept.
    peakGrowth = std::max(peakGrowth, PeakKiB() - before);
    t.restart();
    // -o overwrites without asking and -q keeps unzip quiet, so the tool never stops for input.
    if (QProcess::execute("unzip", {"-oq", archive, "-d", b}) != 0) return 1;
    const qint64 u = t.nsecsElapsed();
    ours += o;
    tool += u;
    bestOurs = bestOurs < 0 ? o : std::min(bestOurs, o);
    bestTool = bestTool < 0 ? u : std::min(bestTool, u);
    int fa = 0, fb = 0;
    // The trees are compared only by file count and total size, not by content.
    if (TreeBytes(a, fa) != TreeBytes(b, fb) || fa != fb) {
      std::printf("the two unpacked trees differ\n");
      return 1;
    }
    QDir(a).removeRecursively();
    QDir(b).removeRecursively();
  }
  std::printf("unpack x%d: ours %.3f s, unzip -oq %.3f s, time ratio ours/unzip %.2f (best round %.3f s vs %.3f s)\n",
              rounds, ours / 1e9, tool / 1e9, double(ours) / double(tool), bestOurs / 1e9, bestTool / 1e9);
  // This VmHWM covers the last round from its reset on. unzip runs as a separate process, so its
  // memory is not part of it.
  std::printf("memory: peak grew by %ld KiB during an unpack of %.1f MiB (VmHWM %ld KiB)\n", peakGrowth,
              total / 1048576.0, PeakKiB());
  return 0;
}
