// Copy with progress against "cp" followed by "sync" of the copy (both end with the data on
// disk), on the same file in the same run. Usage: bench_FileCopy [MiB] [folder]
#include "platform/FileCopy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cstdio>

namespace {

qint64 RunTool(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess::execute(program, args);
  return t.nsecsElapsed();
}

long MaxRssKiB(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
  QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/hv-bench-XXXXXX" : QString());
  if (!dir.isValid()) return 1;
  const QString source = dir.filePath("source.bin");
  {
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    QByteArray block(1024 * 1024, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7919 >> 3);
    for (qint64 i = 0; i < mib; ++i) f.write(block);
  }
  const long rssBefore = MaxRssKiB(RUSAGE_SELF);
  qint64 ours = 0, tool = 0;
  for (int round = 0; round < 3; ++round) {
    const QString a = dir.filePath(QString("ours%1.bin").arg(round)), b = dir.filePath(QString("cp%1.bin").arg(round));
    QElapsedTimer t;
    t.start();
    int calls = 0;
    CopyFileWithProgress(source, a, TExistingTarget::Replace, [&](qint64, qint64) {
      ++calls;
      return true;
    });
    ours += t.nsecsElapsed();
    tool += RunTool("sh", {"-c", QString("cp '%1' '%2' && sync '%2'").arg(source, b)});
    QFile::remove(a);
    QFile::remove(b);
  }
  std::printf("copy %lld MiB x3: ours %.3f s, cp+sync %.3f s, time ratio ours/cp %.2f\n", mib, ours / 1e9, tool / 1e9,
              double(ours) / double(tool));
  // The child's peak cannot be told apart from ours (it is forked from us), so memory is
  // shown as our growth while copying, which the chunk size bounds.
  std::printf("memory: ours grew by %ld KiB while copying %lld MiB (peak %ld KiB)\n",
              MaxRssKiB(RUSAGE_SELF) - rssBefore, mib, MaxRssKiB(RUSAGE_SELF));
  return 0;
}
