// Download of the run's packages into the package cache.
#include "packages/PackageDownload.h"

#include "Messages.h"
#include "libs/EHttpError.h"
#include "libs/THttpClient.h"
#include "libs/TResumableDownload.h"
#include "libs/Utilities.h"
#include "packages/PackageFiles.h"
#include "packages/PackageSignature.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

TDownloadRetries GRetries;

constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Waits while the program stays responsive.
void Pause(TOperationHost& host, int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(int(std::min<qint64>(100, milliseconds - waited.elapsed())), &loop, &QEventLoop::quit);
    loop.exec();
    host.ProcessMessages();
  }
}

// Runs Attempt, again after a growing pause while it fails in a way that may pass (the network,
// the server's 5xx); each retry is one red line in the run log.
void WithRetries(TOperationHost& host, const QString& fileName, const std::function<void()>& attempt) {
  const TDownloadRetries policy = GRetries;
  for (int retry = 1;; ++retry) {
    try {
      attempt();
      return;
    } catch (const EHttpError& e) {
      if (!e.Transient() || retry > policy.Retries) throw;
      const int pause = policy.FirstPauseMs << std::min(retry - 1, 16);
      host.WriteLog(Format(Msg::DownloadRetryFmt, {fileName, e.Message(), pause / 1000.0, retry, policy.Retries}),
                    TLogColor::clRed);
      Pause(host, pause);
    }
  }
}

// The small file the server offers at Url (a checksum, a signature), none when it offers none
// (404, 410); at most MaxSize + 1 bytes of it are kept, so a huge answer never fills memory.
std::optional<QByteArray> OfferedFile(TOperationHost& host, const QString& url, const QString& name,
                                      qsizetype maxSize) {
  QByteArray body;
  bool tooLong = false;
  try {
    WithRetries(host, name, [&] {
      body.clear();
      THttpClient().Stream(url, {}, {}, [&](const char* data, qint64 size) {
        body.append(data, qsizetype(std::min<qint64>(size, maxSize + 1 - body.size())));
        if (body.size() > maxSize) {
          tooLong = true;
          throw Exception(QString());  // ends the transfer; the caller sees the size
        }
      });
    });
  } catch (const EHttpError& e) {
    if (e.Status() == 404 || e.Status() == 410) return std::nullopt;
    throw;
  } catch (const Exception&) {
    if (!tooLong) throw;
  }
  return body;
}

// The SHA-256 (lower-case hex) the server offers for the archive at Url, empty when it offers
// none (404). Anything else in its place is an error: a damaged or substituted checksum must
// not pass for a missing one.
QByteArray OfferedChecksum(TOperationHost& host, const QString& url, int number) {
  constexpr qsizetype kMaxChecksumFile = 64 * 1024;
  const std::optional<QByteArray> offered = OfferedFile(
      host, url + QStringLiteral(".sha256"), PackageFileName(number) + QStringLiteral(".sha256"), kMaxChecksumFile);
  if (!offered) return {};
  const QByteArray& body = *offered;
  const bool tooLong = body.size() > kMaxChecksumFile;
  // As sha256sum prints it: "<hex>  <name>" (a leading "\" marks an escaped name).
  QByteArray sum;
  for (const QByteArray& line : body.split('\n')) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty()) continue;
    sum = trimmed.split(' ').value(0).split('\t').value(0);
    if (sum.startsWith('\\')) sum = sum.mid(1);
    break;
  }
  const bool hex =
      sum.size() == 64 && std::all_of(sum.begin(), sum.end(), [](char c) { return std::isxdigit(uchar(c)); });
  if (tooLong || !hex)
    throw Exception(Format(Msg::ChecksumInvalidFmt, {number, QString::fromUtf8(body.left(80)).simplified()}));
  return sum.toLower();
}

constexpr qsizetype kMaxSignatureFile = 64 * 1024;

// The signature the server offers beside the archive at Url; none when it offers none.
std::optional<QByteArray> OfferedSignature(TOperationHost& host, const QString& url, int number) {
  return OfferedFile(host, SignatureFileName(url), SignatureFileName(PackageFileName(number)), kMaxSignatureFile);
}

// Keeps Signature beside the archive at Target in the cache, replaced in one step.
void SaveSignature(const QString& target, const QByteArray& signature) {
  QSaveFile file(SignatureFileName(target));
  if (!file.open(QIODevice::WriteOnly) || file.write(signature) != signature.size() || !file.commit())
    throw Exception(Format(Msg::CannotCreateFileFmt, {file.fileName(), file.errorString()}));
}

}  // namespace

TDownloadRetries DownloadRetries() { return GRetries; }

void SetDownloadRetries(const TDownloadRetries& retries) { GRetries = retries; }

QString PackagePartFolder() {
  return PackageCacheFolder() + QStringLiteral("Partial downloads") + QLatin1Char(PathDelim);
}

void DownloadPackages(TOperationHost& host, const QString& downloadURL, int edition, int installed, int available,
                      bool unattended, const TMoveFile& moveFile, const QList<TTrustedKey>& trustedKeys) {
  host.SetStage(2);
  host.SetStageMax(2, available - installed);
  host.ShowProgressAndLog(Msg::PrepareDownload);
  host.ShowProgress(Msg::CreatingTempFolder);
  // Partial downloads live in the cache, so that a later run can continue them; they may hold
  // a practice's licensed software, so only their owner reads them.
  const QString partFolder = PackagePartFolder();
  if (!QDir().mkpath(partFolder) || !QFile::setPermissions(partFolder, kOwnerFolder))
    throw Exception(Msg::FailedToCreateTempFolder);

  host.ShowProgress(Msg::CheckPackageFolder);
  const QString cache = PackageCacheFolder();
  if (!QFileInfo(cache).isDir()) ForceDirectoryPath(cache);

  bool overwriteAll = unattended;
  bool skipAll = false;
  bool checksumNoticeGiven = false;
  if (trustedKeys.isEmpty()) host.WriteLog(Msg::SignaturesNotChecked);
  for (int n = installed + 1; n <= available; ++n) {
    host.StepStage();
    host.ShowProgressAndLog(Format(Msg::DownloadingPackageFmt, {n}), true, Msg::DownloadCaption, 0);
    const QString target = cache + PackageFileName(n);
    const bool exists = QFileInfo::exists(target);
    const QString baseURL = AppendCharIfMissing(downloadURL, QLatin1Char('/')) + EditionFolder(edition);
    const QString url = AppendCharIfMissing(baseURL, QLatin1Char('/')) + PackageFileName(n);
    const auto keepCached = [&] {
      host.WriteLog(Format(Msg::PackageExistsSkippingFmt, {n}));
      // A cached archive is checked before it is unpacked; it needs its signature for that.
      if (!trustedKeys.isEmpty() && !QFileInfo::exists(SignatureFileName(target)))
        if (const auto signature = OfferedSignature(host, url, n)) SaveSignature(target, *signature);
    };
    if (exists && !overwriteAll && !skipAll) {
      const int answer =
          host.Prompts().MessageDlg(Format(Msg::PackageExistsOverwriteFmt, {n}), TMsgDlgType::mtConfirmation,
                                    mbYes | mbNo | mbNoToAll | mbYesToAll, mbYes);
      if (answer == mrNoToAll) {
        skipAll = true;
      } else if (answer == mrYesToAll) {
        overwriteAll = true;
      } else if (answer != mrYes) {
        // No, or the box closed without an answer: the cached archive stays.
        keepCached();
        continue;
      }
    }
    if (exists && overwriteAll) host.WriteLog(Format(Msg::PackageExistsOverwritingFmt, {n}));
    if (exists && skipAll) {
      keepCached();
      continue;
    }
    std::optional<QByteArray> signature;
    if (!trustedKeys.isEmpty()) {
      // Without a signature the archive is not even fetched.
      signature = OfferedSignature(host, url, n);
      if (!signature) RequirePackageSignature(n, target, signature, trustedKeys, [] {});
    }
    const QString part = DownloadPackage(host, baseURL, n, partFolder, checksumNoticeGiven);
    if (!trustedKeys.isEmpty()) {
      // Refused here, it never reaches the cache; passed, it is checked again before the unpack.
      RequirePackageSignature(n, part, signature, trustedKeys, [&] {
        QFile::remove(part);
        TResumableDownload::ForgetPart(part);
      });
      SaveSignature(target, *signature);
    }
    host.ShowProgressAndLog(Format(Msg::SavingPackageFmt, {n, PackageFileName(n)}), true, Msg::SavingCaption, 1, 1);
    moveFile(part, target);
    TResumableDownload::ForgetPart(part);
    host.ShowProgress(Msg::DownloadDone, true, QString(), 0);
  }
  host.CompleteStage();
}

QString DownloadPackage(TOperationHost& host, const QString& baseURL, int number, const QString& partFolder,
                        bool& checksumNoticeGiven) {
  const QString name = PackageFileName(number);
  const QString url = AppendCharIfMissing(baseURL, QLatin1Char('/')) + name;
  const QByteArray expected = OfferedChecksum(host, url, number);
  if (expected.isEmpty() && !checksumNoticeGiven) {
    host.WriteLog(Format(Msg::NoChecksumOfferedFmt, {number}));
    checksumNoticeGiven = true;
  }

  TResumableDownload download(url,
                              AppendCharIfMissing(partFolder, QLatin1Char(PathDelim)) + name + QStringLiteral(".part"));
  const QString text = Format(Msg::DownloadingFileFmt, {name});
  QElapsedTimer shown;
  WithRetries(host, name, [&] {
    download.Attempt(
        [&](qint64 received, qint64 total) {
          // Progress comes with every network packet; a view needs a few steps a second.
          if (shown.isValid() && shown.elapsed() < 50 && received != total) return;
          shown.start();
          host.ShowTransferProgress(text, Msg::DownloadCaption, received, total);
        },
        [&](qint64 offset, bool restarted) {
          if (offset > 0) host.WriteLog(Format(Msg::DownloadResumingFmt, {name, offset}));
          if (restarted) host.WriteLog(Format(Msg::DownloadRestartingFmt, {name}));
        });
  });
  if (!expected.isEmpty()) {
    const QByteArray actual = download.Sha256().toHex();
    if (actual != expected) {
      download.Discard();
      throw Exception(
          Format(Msg::ChecksumMismatchFmt, {number, name, QString::fromLatin1(expected), QString::fromLatin1(actual)}));
    }
    host.WriteLog(Format(Msg::ChecksumVerifiedFmt, {number}));
  }
  return download.PartFile();
}
