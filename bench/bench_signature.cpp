// The signature check of a package against "minisign -V" of the same file in the same run: a
// package of 256 MiB signed by the minisign tool (its default, pre-hashed form). The program's
// side is the very code an update run checks packages with (CheckPackageSignature).
// Usage: bench_signature [MiB] [folder]
#include "libs/TrustedKeys.h"
#include "packages/PackageSignature.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Returns the first number after a field of /proc/self/status, in KiB, or -1 when the file cannot
// be read or lacks the field. For "VmRSS:   5120 kB" the name is cut off and the rest trimmed to
// "5120 kB"; its first word gives 5120.
long Status(const char* field) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Writing 5 to clear_refs resets this process's VmHWM to its current resident size, so the next
// VmHWM read covers only what follows. A failed open leaves the old peak in place.
void ResetPeak() {
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Closes the tool's standard input at once so it never waits for typed input, and waits with no
// time limit. A failed start, a crash or a nonzero exit code prints the tool's error output and
// returns false.
bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.closeWriteChannel();
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::printf("%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
  // An empty template lets QTemporaryDir use the system's temporary folder. The folder and all its
  // files are removed when dir is destroyed.
  QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/hv-bench-XXXXXX" : QString());
  if (!dir.isValid()) return 1;
  const QString archive = dir.filePath("hvpack_1.zip"), pub = dir.filePath("maker.pub"),
                key = dir.filePath("maker.key");
  {
    // Already-compressed data, as most of a package's bytes are.
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    QRandomGenerator rng(4711);
    QByteArray chunk(1 << 20, '\0');
    for (qint64 i = 0; i < mib; ++i) {
      // Each 1 MiB chunk is 262144 random 32-bit words from a fixed seed, so the file is exactly
      // mib MiB and holds the same bytes on every run.
      rng.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
      if (f.write(chunk) != chunk.size()) return 1;
    }
  }
  // The key pair has to exist before signing; -f overwrites an old one, and signing writes the
  // archive name plus ".minisig" beside it.
  if (!Run("minisign", {"-G", "-W", "-f", "-p", pub, "-s", key}) || !Run("minisign", {"-S", "-s", key, "-m", archive}))
    return 1;
  QFile pubFile(pub), sigFile(archive + ".minisig");
  if (!pubFile.open(QIODevice::ReadOnly) || !sigFile.open(QIODevice::ReadOnly)) return 1;
  const QList<TTrustedKey> keys = ParseTrustedKeys(QString::fromLatin1(pubFile.readAll()));
  const QByteArray signature = sigFile.readAll();
  std::printf("package: %.1f MiB, signed by minisign (key %s)\n", double(mib), qPrintable(KeyIdsText(keys)));
  Run("sh", {"-c", QString("cat '%1' > /dev/null").arg(archive)});  // both start from a warm cache

  const int rounds = 3;
  qint64 ours = 0, tool = 0, bestOurs = -1, bestTool = -1;
  long peakGrowth = 0;
  for (int round = 0; round < rounds; ++round) {
    const long before = Status("VmRSS:");
    ResetPeak();
    QElapsedTimer t;
    t.start();
    const TSignatureCheck check =
        CheckPackageSignature(signature, "hvpack_1.zip.minisig", archive, "hvpack_1.zip", keys);
    const qint64 o = t.nsecsElapsed();
    peakGrowth = std::max(peakGrowth, Status("VmHWM:") - before);
    if (!check.Passed) {
      std::printf("our check refused the package: %s\n", qPrintable(check.Reason));
      return 1;
    }
    t.restart();
    if (!Run("minisign", {"-V", "-q", "-p", pub, "-m", archive})) return 1;
    const qint64 m = t.nsecsElapsed();
    ours += o;
    tool += m;
    bestOurs = bestOurs < 0 ? o : std::min(bestOurs, o);
    bestTool = bestTool < 0 ? m : std::min(bestTool, m);
  }
  // A ratio above 1 means our check took longer in total than minisign -V over all rounds.
  std::printf(
      "signature check x%d: ours %.3f s, minisign -V %.3f s, time ratio ours/minisign %.2f (best round %.3f s vs "
      "%.3f s)\n",
      rounds, ours / 1e9, tool / 1e9, double(ours) / double(tool), bestOurs / 1e9, bestTool / 1e9);
  std::printf("memory: peak grew by %ld KiB during a check of %.1f MiB\n", peakGrowth, double(mib));
  return 0;
}
