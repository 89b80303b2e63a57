#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include "libs/ProxyChoice.h"

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Blocking HTTP(S) GET on Qt Network. Each call runs a local event loop, so the window keeps
// repainting and timers keep firing while a transfer runs. Any status other than 2xx fails,
// TLS certificates are always verified, only same-or-safer redirects are followed, and a
// transfer that receives nothing for StallTimeout milliseconds fails.
// Failures raise EHttpError with "Error downloading URL: <url>. <cause>".
// Trusted authorities: the system's, plus the PEM certificates of the file named by
// SSL_CERT_FILE and of the folders named by SSL_CERT_DIR (":"-separated), as with OpenSSL's
// own tools; Qt itself does not read these variables.
class THttpClient {
public:
  // Bytes received so far and the total (-1 when the server did not say).
  using TProgress = std::function<void(qint64 received, qint64 total)>;

  // Extra request headers, such as Range.
  using THeaders = QList<QPair<QByteArray, QByteArray>>;
  // The head of a 2xx answer, before any of its body.
  struct THead {
    int Status = 0;
    THeaders Headers;
    // The value of header Name (compared without case); empty when absent.
    QByteArray Header(const QByteArray& name) const;
  };
  using THeadCheck = std::function<void(const THead&)>;
  using TSink = std::function<void(const char* data, qint64 size)>;

  // Bytes of an answer held in memory at most while the receiver is busy: the transfer waits
  // for it instead of piling data up.
  static constexpr qint64 ReadBufferSize = 1024 * 1024;

  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // The whole answer body.
  QByteArray Get(const QString& url);
  // Writes the answer body into FileName (created or replaced) and reports progress as data
  // arrives. On failure the file is removed.
  void GetToFile(const QString& url, const QString& fileName, const TProgress& progress = {});

  // A GET whose body goes to Sink as it arrives. Head sees the head of a 2xx answer before
  // its body. Head, Sink and Progress may raise: the transfer stops and the error passes on.
  void Stream(const QString& url, const THeaders& headers, const THeadCheck& head, const TSink& sink,
              const TProgress& progress = {});

  int StallTimeout() const { return FStallTimeout; }
  void SetStallTimeout(int milliseconds) { FStallTimeout = milliseconds; }

  // The stall timeout new clients start with (60000 ms unless changed, e.g. by tests).
  static int DefaultStallTimeout();
  static void SetDefaultStallTimeout(int milliseconds);

  // The proxy setting every request of the program follows (from the settings file; until it
  // is read, the environment alone decides).
  static const TProxySetting& ProxySetting();
  static void SetProxySetting(const TProxySetting& setting);
  // How a request to Url would leave: "" when direct, else the proxy's name as errors and the
  // run log give it (never its password). Raises for a proxy address that cannot be used.
  static QString ProxyNameFor(const QString& url);

private:
  static QUrl CheckedUrl(const QString& url);
  [[noreturn]] static void Fail(const QString& url, const QString& cause, int status = 0, bool transient = false);

  std::unique_ptr<QNetworkAccessManager> FManager;
  int FStallTimeout;
};
