#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Blocking HTTP(S) GET on Qt Network. Each call runs a local event loop, so the window keeps
// repainting and timers keep firing while a transfer runs. Any status other than 2xx fails,
// TLS certificates are always verified, only same-or-safer redirects are followed, and a
// transfer that receives nothing for StallTimeout milliseconds fails.
// Failures raise Exception with "Error downloading URL: <url>. <cause>".
// Trusted authorities: the system's, plus the PEM certificates of the file named by
// SSL_CERT_FILE and of the folders named by SSL_CERT_DIR (":"-separated), as with OpenSSL's
// own tools; Qt itself does not read these variables.
class THttpClient {
public:
  // Bytes received so far and the total (-1 when the server did not say).
  using TProgress = std::function<void(qint64 received, qint64 total)>;

  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // The whole answer body.
  QByteArray Get(const QString& url);
  // Writes the answer body into FileName (created or replaced) and reports progress as data
  // arrives. On failure the file is removed.
  void GetToFile(const QString& url, const QString& fileName, const TProgress& progress = {});

  int StallTimeout() const { return FStallTimeout; }
  void SetStallTimeout(int milliseconds) { FStallTimeout = milliseconds; }

  // The stall timeout new clients start with (60000 ms unless changed, e.g. by tests).
  static int DefaultStallTimeout();
  static void SetDefaultStallTimeout(int milliseconds);

private:
  // Runs one GET; Sink receives body data of a 2xx answer and returns an error text or "".
  void Run(const QString& url, const std::function<QString(const QByteArray&)>& sink, const TProgress& progress);
  static QUrl CheckedUrl(const QString& url);
  [[noreturn]] static void Fail(const QString& url, const QString& cause);

  std::unique_ptr<QNetworkAccessManager> FManager;
  int FStallTimeout;
};
