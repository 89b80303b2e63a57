/*
 * Downloads one URL into a part file, resuming across attempts. ResumableBytes decides from the
 * part and its ".info" record how many bytes may be continued, otherwise discarding both. Attempt
 * then streams the answer through THttpClient: the head callback checks a 206 range or restarts on
 * a full answer, the data callback appends and hashes, and the end checks length and syncs to
 * disk. FHash and FHashed persist between calls, so HashPart only rereads the part when the hash
 * does not already cover the wanted bytes.
 */
#include "libs/TResumableDownload.h"

#include "Messages.h"
#include "libs/EHttpError.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// "bytes FIRST-LAST/TOTAL": First and Total (-1 for "*"); false when it is not of that form.
bool ParseContentRange(const QByteArray& value, qint64& first, qint64& total) {
  const QByteArray text = value.trimmed();
  if (!text.startsWith("bytes ")) return false;
  const QList<QByteArray> parts = text.mid(6).trimmed().split('/');
  if (parts.size() != 2) return false;
  const QList<QByteArray> range = parts[0].split('-');
  // Ok3 starts true because a "*" total is never parsed.
  bool ok1 = false, ok2 = false, ok3 = true;
  if (range.size() != 2) return false;
  first = range[0].trimmed().toLongLong(&ok1);
  const qint64 last = range[1].trimmed().toLongLong(&ok2);
  total = parts[1].trimmed() == "*" ? -1 : parts[1].trimmed().toLongLong(&ok3);
  return ok1 && ok2 && ok3 && first >= 0 && last >= first && (total < 0 || last < total);
}

// What If-Range may name: a strong ETag (a weak one may not be used there), else Last-Modified.
QByteArray Validator(const THttpClient::THead& head) {
  const QByteArray etag = head.Header("ETag").trimmed();
  // A weak ETag starts with "W/"; it falls back to Last-Modified, which may be empty.
  if (!etag.isEmpty() && !etag.startsWith("W/")) return etag;
  return head.Header("Last-Modified").trimmed();
}

}  // namespace

TResumableDownload::TResumableDownload(QString url, QString partFile)
    : FUrl(std::move(url)), FPartFile(std::move(partFile)) {}

void TResumableDownload::Discard() {
  QFile::remove(FPartFile);
  QFile::remove(InfoFile());
  // The hash no longer matches any part, so the next HashPart must reread from the start.
  FHashed = -1;
}

void TResumableDownload::ForgetPart(const QString& partFile) { QFile::remove(partFile + QStringLiteral(".info")); }

// Resumable only if the part exists and is non-empty, the record names this URL and holds a
// validator; e.g. a 5000-byte part with a matching record returns 5000. A record with an empty
// validator makes the part unresumable.
qint64 TResumableDownload::ResumableBytes(QByteArray& validator) {
  const QFileInfo part(FPartFile);
  QByteArray url, stored;
  QFile info(InfoFile());
  if (part.isFile() && info.open(QIODevice::ReadOnly)) {
    // A later line with the same key overrides an earlier one.
    for (const QByteArray& line : info.readAll().split('\n')) {
      if (line.startsWith("url=")) url = line.mid(4);
      if (line.startsWith("validator=")) stored = line.mid(10);
    }
  }
  if (part.isFile() && part.size() > 0 && url == FUrl.toUtf8() && !stored.isEmpty()) {
    validator = stored;
    return part.size();
  }
  Discard();
  return 0;
}

void TResumableDownload::WriteInfo(const QByteArray& validator) {
  // QSaveFile commits atomically, so a crash leaves the old record or the new one, never half of
  // one.
  QSaveFile info(InfoFile());
  const QByteArray text = "url=" + FUrl.toUtf8() + "\nvalidator=" + validator + "\n";
  if (!info.open(QIODevice::WriteOnly) || info.write(text) != text.size() || !info.commit())
    throw EHttpError(
        Format(Msg::DownloadErrorCauseFmt, {FUrl, Format(Msg::HttpFileWriteFmt, {InfoFile(), info.errorString()})}), 0,
        false);
  QFile::setPermissions(InfoFile(), kOwnerOnly);
}

void TResumableDownload::HashPart(qint64 bytes) {
  // Example: after appending during a stream FHashed already equals the part size, so the final
  // HashPart rereads nothing.
  if (FHashed == bytes) return;
  FHash.Reset();
  FHashed = 0;
  QFile part(FPartFile);
  // With bytes 0 nothing is read, so a missing part is no error.
  if (bytes > 0 && !part.open(QIODevice::ReadOnly))
    throw EHttpError(
        Format(Msg::DownloadErrorCauseFmt, {FUrl, Format(Msg::HttpFileReadFmt, {FPartFile, part.errorString()})}), 0,
        false);
  QByteArray chunk(1024 * 1024, Qt::Uninitialized);
  while (FHashed < bytes) {
    const qint64 n = part.read(chunk.data(), std::min<qint64>(chunk.size(), bytes - FHashed));
    // A read ending early means the part is shorter than the bytes expected.
    if (n <= 0)
      throw EHttpError(
          Format(Msg::DownloadErrorCauseFmt, {FUrl, Format(Msg::HttpFileReadFmt, {FPartFile, part.errorString()})}), 0,
          false);
    FHash.AddData(QByteArrayView(chunk.constData(), n));
    FHashed += n;
  }
}

void TResumableDownload::Attempt(const THttpClient::TProgress& progress, const TStarted& started) {
  auto fail = [this](const QString& cause, int status, bool transient) -> EHttpError {
    return EHttpError(Format(Msg::DownloadErrorCauseFmt, {FUrl, cause}), status, transient);
  };
  QByteArray validator;
  qint64 offset = ResumableBytes(validator);
  QFile part(FPartFile);
  // Opened without truncation so the existing part can be continued; the owner-only permissions
  // apply when the file is created.
  if (!part.open(QIODevice::ReadWrite | QIODevice::Unbuffered, kOwnerOnly))
    throw fail(Format(Msg::HttpFileCreateFmt, {FPartFile, part.errorString()}), 0, false);
  // Ranges count the bytes as sent: a compressed answer could not be continued.
  THttpClient::THeaders headers{{"Accept-Encoding", "identity"}};
  // If-Range makes the server send the whole file instead of the range when the validator no
  // longer matches.
  if (offset > 0) headers += {{"Range", "bytes=" + QByteArray::number(offset) + "-"}, {"If-Range", validator}};

  qint64 total = -1;     // the whole file's size, when the server said
  bool discard = false;  // the part cannot be continued
  THttpClient client;
  if (FStallTimeout >= 0) client.SetStallTimeout(FStallTimeout);
  try {
    client.Stream(
        FUrl, headers,
        [&](const THttpClient::THead& head) {
          bool restarted = false;
          if (head.Status == 206) {
            qint64 first = -1;
            // Example: offset 5000 with "bytes 5000-9999/10000" proceeds with total 10000; "bytes
            // 0-9999/10000" marks the part for discarding and fails as transient.
            if (!ParseContentRange(head.Header("Content-Range"), first, total) || first != offset) {
              discard = true;
              throw fail(Format(Msg::HttpRangeMismatchFmt, {QString::fromLatin1(head.Header("Content-Range")), offset}),
                         206, true);
            }
          } else {
            // The whole file: what the part held is of no use.
            restarted = offset > 0;
            offset = 0;
            bool known = false;
            total = head.Header("Content-Length").trimmed().toLongLong(&known);
            const QByteArray encoding = head.Header("Content-Encoding").trimmed().toLower();
            const bool plain = encoding.isEmpty() || encoding == "identity";
            // The length is kept only for a plain body; an encoded answer also stores an empty
            // validator, so the next attempt cannot resume it.
            if (!known || !plain) total = -1;
            if (!part.resize(0)) throw fail(Format(Msg::HttpFileWriteFmt, {FPartFile, part.errorString()}), 0, false);
            // Resetting the counter makes the following HashPart(0) clear the hash for the new
            // content.
            FHashed = -1;
            WriteInfo(plain ? Validator(head) : QByteArray());
          }
          // Brings the hash up to the offset, rereading the part if needed, before new bytes are
          // added.
          HashPart(offset);
          if (!part.seek(offset)) throw fail(Format(Msg::HttpFileWriteFmt, {FPartFile, part.errorString()}), 0, false);
          if (started) started(offset, restarted);
        },
        [&](const char* data, qint64 size) {
          if (part.write(data, size) != size)
            throw fail(Format(Msg::HttpFileWriteFmt, {FPartFile, part.errorString()}), 0, false);
          FHash.AddData(QByteArrayView(data, size));
          FHashed += size;
        },
        [&](qint64 received, qint64 reported) {
          // Received counts only this answer's bytes; e.g. offset 5000, received 1000, reported
          // 5000 gives 6000 of 10000.
          if (progress) progress(offset + received, reported >= 0 ? offset + reported : total);
        });
    // Example: total 10000 but 8000 bytes on disk discards the part and fails as transient.
    if (total >= 0 && part.size() != total) {
      discard = true;
      throw fail(Format(Msg::HttpLengthMismatchFmt, {part.size(), total}), 0, true);
    }
    // On disk before the part is taken for whole: a crash must not leave a hollow archive.
    if (::fsync(part.handle()) != 0)
      throw fail(Format(Msg::HttpFileWriteFmt, {FPartFile, part.errorString()}), 0, false);
    part.close();
    // Normally a no-op, since the stream already hashed every byte written.
    HashPart(QFileInfo(FPartFile).size());
  } catch (const EHttpError& e) {
    part.close();
    // Nothing to continue: the server has no such range (the part may even be longer), or
    // nothing arrived.
    if (discard || e.Status() == 416 || QFileInfo(FPartFile).size() == 0) Discard();
    // Re-raised as transient, since the part is gone and the next attempt starts over.
    if (e.Status() == 416) throw EHttpError(e.Message(), e.Status(), true);
    throw;
  } catch (...) {
    part.close();
    // Other errors, such as one from Progress, keep a non-empty part for resuming.
    if (discard || QFileInfo(FPartFile).size() == 0) Discard();
    throw;
  }
}
