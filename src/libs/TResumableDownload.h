#pragma once
#include "libs/THttpClient.h"
#include "libs/TSha256.h"

#include <QString>
#include <functional>

// Fetches one URL into a part file that outlives a failed attempt, and the program too: the
// next attempt asks the server only for the rest (Range, with If-Range and the validator the
// server gave, a strong ETag or else Last-Modified) and appends when the server answers 206 at
// the part's end. It starts over when the server sends the whole file (200), when it gave no
// validator, or when the part came from another URL. Beside the part, "<part>.info" keeps the
// URL and the validator. Both files are created readable by their owner only.
class TResumableDownload {
public:
  TResumableDownload(QString url, QString partFile);

  // Called once per attempt when the answer's head arrived: the offset the server continues
  // at (0 when it sends the whole file) and whether a part was there that it did not continue.
  using TStarted = std::function<void(qint64 offset, bool restarted)>;

  // One attempt. On return the part holds the whole file, flushed to disk. A failure raises
  // EHttpError (or the error of Progress) and keeps what arrived for the next attempt; a part
  // the server cannot continue (416, or an answer at another offset) is discarded, so the
  // next attempt starts over.
  void Attempt(const THttpClient::TProgress& progress = {}, const TStarted& started = {});

  // SHA-256 of the whole part, after a successful attempt (raw bytes).
  QByteArray Sha256() const { return FHash.Result(); }
  // Removes the part and its record.
  void Discard();
  // Removes only the record of PartFile, once the part was moved to its place.
  static void ForgetPart(const QString& partFile);

  const QString& PartFile() const { return FPartFile; }
  QString InfoFile() const { return FPartFile + QStringLiteral(".info"); }

  // Stall timeout of the attempts' client, in milliseconds (the client's default unless set).
  void SetStallTimeout(int milliseconds) { FStallTimeout = milliseconds; }

private:
  // Bytes of the part that may be continued: 0 when there is none or it cannot be continued.
  qint64 ResumableBytes(QByteArray& validator);
  void WriteInfo(const QByteArray& validator);
  void HashPart(qint64 bytes);

  QString FUrl;
  QString FPartFile;
  TSha256 FHash;
  qint64 FHashed = -1;  // bytes of the part FHash covers; -1: FHash covers nothing
  int FStallTimeout = -1;
};
