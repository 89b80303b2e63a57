// Package download against "curl -o" on the same archive in the same run: a package of 1 GiB
// (by default) in the temporary folder, served over loopback by the test update server
// program. Two comparisons:
// - the transfer: the program's HTTP client writing the file as data arrives (GetToFile)
//   against "curl -o";
// - the whole download as an update run does it (DownloadPackage: the transfer into the part
//   file, its SHA-256 check and the flush to disk) against "curl -o", sha256sum and sync of
//   the file, the same work with the standard tools.
// Five rounds, side by side; the ratios are those of the medians. Also prints how much this
// process's peak memory grew.
// Usage: bench_download UPDATE-SERVER-PROGRAM [MiB] [folder]
#include "libs/THttpClient.h"
#include "libs/TOperationHost.h"
#include "libs/TSha256.h"
#include "packages/PackageDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

class TNoPrompts : public TPrompts {
public:
  using TPrompts::Ask;  // the other dialogs keep the default answer
  int MessageDlg(const QString&, TMsgDlgType, unsigned, TMsgDlgBtn, const QString&) override { return mrCancel; }
  int Ask(TLoginRequest&) override { return mrCancel; }
  int Ask(TUpdateRequiredRequest&) override { return mrCancel; }
  QString GetOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString GetExistingDirectory(const QString&, const QString&) override { return {}; }
};

// What an update run's controller does with progress: shows it and processes events.
class TQuietHost : public TOperationHost {
public:
  void WriteLog(const QString& text, TLogColor, bool) override { std::printf("  log: %s\n", qPrintable(text)); }
  TPrompts& Prompts() override { return FPrompts; }
  void SetStage(int) override {}
  void StepStage() override {}
  void CompleteStage() override {}
  void SetStageMax(int, int) override {}
  void ShowProgress(const QString&, bool, const QString&, int, int) override { ProcessMessages(); }
  void HideProgress() override {}
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  void SetServiceRunning(bool) override {}
  bool Busy() const override { return false; }

private:
  TNoPrompts FPrompts;
};

long StatusKiB(const char* field) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
  return -1;
}

void ResetPeak() {
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

QByteArray FileSha256(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  TSha256 hash;
  QByteArray chunk(1024 * 1024, Qt::Uninitialized);
  for (qint64 n; (n = f.read(chunk.data(), chunk.size())) > 0;) hash.AddData(QByteArrayView(chunk.constData(), n));
  return hash.Result().toHex();
}

double MedianSeconds(QList<qint64> nanoseconds) {
  std::sort(nanoseconds.begin(), nanoseconds.end());
  const qsizetype n = nanoseconds.size();
  if (n == 0) return 0;
  return (n % 2 ? double(nanoseconds[n / 2]) : (nanoseconds[n / 2 - 1] + nanoseconds[n / 2]) / 2.0) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_download UPDATE-SERVER-PROGRAM [MiB] [folder]\n");
    return 2;
  }
  const QString serverProgram = QString::fromLocal8Bit(argv[1]);
  const qint64 mib = argc > 2 ? QByteArray(argv[2]).toLongLong() : 1024;
  QTemporaryDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) + "/hv-bench-XXXXXX" : QString());
  if (!dir.isValid()) return 1;

  // Incompressible data, as a package of archives and images is.
  const QString archive = dir.filePath("packages/kq4_mvt/hvpack_1.zip");
  QDir().mkpath(dir.filePath("packages/kq4_mvt"));
  {
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    QRandomGenerator rng(4711);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 i = 0; i < mib; ++i) {
      rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
      if (f.write(block) != block.size()) return 1;
    }
  }
  const QByteArray expected = FileSha256(archive);

  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(serverProgram, {"--packages", dir.filePath("packages")});
  if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
    std::fprintf(stderr, "the update server did not start\n");
    return 1;
  }
  const QString base = QString::fromUtf8(server.readLine()).trimmed();
  const QString url = base + "hvrelease/kq4_mvt/hvpack_1.zip";
  // The server computes a checksum once per file version; neither side should pay for that.
  QProcess::execute("curl", {"-sf", "-o", "/dev/null", url + ".sha256"});
  std::printf("package: %lld MiB over %s\n", mib, qPrintable(base));

  TQuietHost host;
  const QString partFolder = dir.filePath("ours");
  QDir().mkpath(partFolder);
  const QString curled = dir.filePath("curl.zip"), fetched = dir.filePath("client.zip");
  const int rounds = 5;
  QList<qint64> client, curl, ours, tools;
  long clientPeak = 0, oursPeak = 0;
  auto measure = [](long& peak, const std::function<bool()>& work) -> qint64 {
    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    QElapsedTimer t;
    t.start();
    if (!work()) return -1;
    const qint64 elapsed = t.nsecsElapsed();
    peak = std::max(peak, StatusKiB("VmHWM:") - before);
    return elapsed;
  };
  auto tool = [](const QString& program, const QStringList& args) { return QProcess::execute(program, args) == 0; };
  for (int round = 0; round < rounds; ++round) {
    // Each pair runs in turn first and second, so neither side gains from the order (the page
    // cache, the disk's write-back of the round before).
    const bool oursFirst = round % 2 == 0;
    qint64 a = 0, b = 0, c = 0, d = 0;
    long none = 0;
    // The transfer alone.
    auto runTransfer = [&] {
      return measure(clientPeak, [&] {
        try {
          THttpClient().GetToFile(url, fetched);
          return true;
        } catch (const std::exception& e) {
          std::printf("transfer failed: %s\n", e.what());
          return false;
        }
      });
    };
    auto runCurl = [&] { return measure(none, [&] { return tool("curl", {"-sf", "-o", curled, url}); }); };
    if (oursFirst) {
      a = runTransfer();
      b = runCurl();
    } else {
      b = runCurl();
      a = runTransfer();
    }
    if (a < 0 || b < 0 || FileSha256(fetched) != expected) return 1;
    QFile::remove(fetched);
    QFile::remove(curled);

    // The whole download with its check.
    QString file;
    auto runDownload = [&] {
      return measure(oursPeak, [&] {
        try {
          bool notice = false;
          file = DownloadPackage(host, base + "hvrelease/kq4_mvt", 1, partFolder, notice);
          return true;
        } catch (const std::exception& e) {
          std::printf("download failed: %s\n", e.what());
          return false;
        }
      });
    };
    auto runTools = [&] {
      return measure(none, [&] {
        QProcess sum;
        if (!tool("curl", {"-sf", "-o", curled, url})) return false;
        sum.start("sha256sum", {curled});
        return sum.waitForFinished(-1) && sum.readAllStandardOutput().startsWith(expected) && tool("sync", {curled});
      });
    };
    if (oursFirst) {
      c = runDownload();
      d = runTools();
    } else {
      d = runTools();
      c = runDownload();
    }
    if (c < 0 || d < 0 || QFile(file).size() != mib * 1024 * 1024) return 1;
    QFile::remove(file);
    QFile::remove(file + ".info");
    QFile::remove(curled);
    std::printf("round %d: transfer %.3f s, curl -o %.3f s; download %.3f s, curl -o + sha256sum + sync %.3f s\n",
                round + 1, a / 1e9, b / 1e9, c / 1e9, d / 1e9);
    client << a;
    curl << b;
    ours << c;
    tools << d;
  }
  server.terminate();
  server.waitForFinished();
  const double transfer = MedianSeconds(client), curlOnly = MedianSeconds(curl);
  const double checked = MedianSeconds(ours), standard = MedianSeconds(tools);
  std::printf("transfer, median of %d: ours %.3f s, curl -o %.3f s, time ratio ours/curl %.2f\n", rounds, transfer,
              curlOnly, transfer / curlOnly);
  std::printf(
      "download with SHA-256 check and flush, median of %d: ours %.3f s, curl -o + sha256sum + sync %.3f s, "
      "time ratio %.2f (target <= 1.1)\n",
      rounds, checked, standard, checked / standard);
  std::printf(
      "memory: peak grew by %ld KiB in the transfer and by %ld KiB in the download of %lld MiB (target: "
      "below 64 MiB, flat)\n",
      clientPeak, oursPeak, mib);
  return 0;
}
