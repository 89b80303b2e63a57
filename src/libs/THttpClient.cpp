#include "libs/THttpClient.h"

#include "Messages.h"
#include "libs/EHttpError.h"
#include "libs/Format.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace {

int GDefaultStallTimeout = 60000;

// Qt's OpenSSL backend looks up the system's authorities itself and ignores OpenSSL's
// SSL_CERT_FILE and SSL_CERT_DIR. Authorities named there are trusted in addition to the
// system's, as OpenSSL programs on this machine would trust them.
QList<QSslCertificate> ExtraAuthorities() {
  QList<QSslCertificate> result;
  const QString file = qEnvironmentVariable("SSL_CERT_FILE");
  if (!file.isEmpty()) result += QSslCertificate::fromPath(file, QSsl::Pem);
  for (const QString& folder : qEnvironmentVariable("SSL_CERT_DIR").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    result += QSslCertificate::fromPath(folder + QLatin1String("/*"), QSsl::Pem, QSslCertificate::PatternSyntax::Wildcard);
  return result;
}

// The TLS settings of a request: Qt's defaults, unless SSL_CERT_FILE or SSL_CERT_DIR add
// authorities. Adding any switches off Qt's on-demand lookup, so the system's own are added too.
QSslConfiguration TlsConfiguration() {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  const QList<QSslCertificate> extra = ExtraAuthorities();
  if (extra.isEmpty()) return config;
  static const QList<QSslCertificate> systemAuthorities = QSslConfiguration::systemCaCertificates();
  config.setCaCertificates(systemAuthorities + extra);
  return config;
}

bool IsSuccessStatus(const QNetworkReply& reply) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return true;  // not known yet
  const int code = status.toInt();
  return code >= 200 && code <= 299;
}

// Qt's texts carry no closing full stop; the causes are sentences.
QString Sentence(QString text) {
  text = text.trimmed();
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  return text;
}

QString StallText(int milliseconds) {
  if (milliseconds % 1000 == 0) return Format(Msg::HttpStalledFmt, {milliseconds / 1000});
  return Format(Msg::HttpStalledMsFmt, {milliseconds});
}

// Removes the target file unless the download completed.
class TPartialFileGuard {
public:
  explicit TPartialFileGuard(QFile& file) : FFile(file) {}
  ~TPartialFileGuard() {
    if (FKeep) return;
    FFile.close();
    FFile.remove();
  }
  void Keep() { FKeep = true; }

private:
  QFile& FFile;
  bool FKeep = false;
};

}  // namespace

THttpClient::THttpClient() : FManager(std::make_unique<QNetworkAccessManager>()), FStallTimeout(GDefaultStallTimeout) {}

THttpClient::~THttpClient() = default;

int THttpClient::DefaultStallTimeout() { return GDefaultStallTimeout; }

void THttpClient::SetDefaultStallTimeout(int milliseconds) { GDefaultStallTimeout = milliseconds; }

void THttpClient::Fail(const QString& url, const QString& cause, int status, bool transient) {
  throw EHttpError(cause.isEmpty() ? Format(Msg::DownloadErrorFmt, {url}) : Format(Msg::DownloadErrorCauseFmt, {url, cause}),
                   status, transient);
}

QByteArray THttpClient::THead::Header(const QByteArray& name) const {
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QUrl THttpClient::CheckedUrl(const QString& url) {
  const QUrl address(url.trimmed(), QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      address.host().isEmpty())
    Fail(url, QString::fromUtf8(Msg::HttpInvalidUrl));
  return address;
}

QByteArray THttpClient::Get(const QString& url) {
  QByteArray body;
  Stream(url, {}, {}, [&body](const char* data, qint64 size) { body.append(data, size); });
  return body;
}

void THttpClient::GetToFile(const QString& url, const QString& fileName, const TProgress& progress) {
  CheckedUrl(url);  // before anything touches the file system

  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    Fail(url, Format(Msg::HttpFileCreateFmt, {fileName, file.errorString()}));
  TPartialFileGuard guard(file);
  Stream(url, {}, {},
         [&](const char* data, qint64 size) {
           if (file.write(data, size) != size) Fail(url, Format(Msg::HttpFileWriteFmt, {fileName, file.errorString()}));
         },
         progress);
  if (!file.flush()) Fail(url, Format(Msg::HttpFileWriteFmt, {fileName, file.errorString()}));
  file.close();
  if (file.error() != QFileDevice::NoError)
    Fail(url, Format(Msg::HttpFileWriteFmt, {fileName, file.errorString()}));
  guard.Keep();
}

void THttpClient::Stream(const QString& url, const THeaders& headers, const THeadCheck& head, const TSink& sink,
                         const TProgress& progress) {
  const QUrl address = CheckedUrl(url);

  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
    request.setSslConfiguration(TlsConfiguration());
  std::unique_ptr<QNetworkReply> reply(FManager->get(request));
  // Unbounded, the reply keeps whatever the network delivers while the sink is busy.
  reply->setReadBufferSize(ReadBufferSize);

  QEventLoop loop;
  QTimer stall;
  stall.setSingleShot(true);
  stall.setInterval(FStallTimeout);
  bool stalled = false;
  qint64 delivered = 0, lastReceived = -1, lastTotal = -1;
  bool stopped = false;  // aborted by us: ignore whatever still arrives
  bool headSeen = false;
  std::exception_ptr callbackError;
  QByteArray chunk(256 * 1024, Qt::Uninitialized);

  auto stop = [&] {
    stopped = true;
    stall.stop();
    reply->abort();
  };
  auto deliver = [&] {
    if (stopped) return;
    if (!IsSuccessStatus(*reply) || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      if (!IsSuccessStatus(*reply)) reply->readAll();  // an error page: not the body asked for
      return;
    }
    try {
      if (!headSeen) {
        headSeen = true;
        if (head) {
          THead h;
          h.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
          for (const auto& pair : reply->rawHeaderPairs()) h.Headers.append({pair.first, pair.second});
          head(h);
        }
      }
      for (qint64 n; (n = reply->read(chunk.data(), chunk.size())) > 0;) {
        delivered += n;
        sink(chunk.constData(), n);
      }
    } catch (...) {
      callbackError = std::current_exception();
      stop();
    }
  };

  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    if (!stopped) stall.start();
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    if (!stopped) stall.start();
    deliver();
  });
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
    lastReceived = received;
    lastTotal = total;
    if (stopped) return;
    stall.start();
    if (!progress || !IsSuccessStatus(*reply) || !headSeen) return;
    try {
      progress(received, total);
    } catch (...) {
      callbackError = std::current_exception();
      stop();
    }
  });
  QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
    stalled = true;
    stop();
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

  stall.start();
  if (!reply->isFinished()) loop.exec();
  stall.stop();
  deliver();  // anything still buffered

  if (callbackError) std::rethrow_exception(callbackError);
  if (stalled) Fail(url, StallText(FStallTimeout), 0, true);
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && !IsSuccessStatus(*reply)) {
    const int code = status.toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    Fail(url, reason.isEmpty() ? Format(Msg::HttpStatusCodeFmt, {code}) : Format(Msg::HttpStatusFmt, {code, reason}),
         code, code >= 500 || code == 408 || code == 429);
  }
  if (reply->error() != QNetworkReply::NoError) {
    // What the network did may pass; a refused certificate or an unknown protocol will not.
    const QNetworkReply::NetworkError error = reply->error();
    const bool transient = error != QNetworkReply::SslHandshakeFailedError &&
                           error != QNetworkReply::ProtocolUnknownError &&
                           error != QNetworkReply::ProtocolInvalidOperationError &&
                           error != QNetworkReply::InsecureRedirectError &&
                           error != QNetworkReply::TooManyRedirectsError;
    Fail(url, Sentence(reply->errorString()), status.toInt(), transient);
  }
  if (!status.isValid()) Fail(url, QString::fromUtf8(Msg::HttpNoAnswer), 0, true);
  // Qt may report success when the connection drops before the announced length arrived.
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
  if (length.isValid() && (encoding.isEmpty() || encoding == "identity") && delivered < length.toLongLong())
    Fail(url, Format(Msg::HttpTruncatedFmt, {delivered, length.toLongLong()}), status.toInt(), true);
  if (lastTotal > 0 && lastReceived < lastTotal)
    Fail(url, Format(Msg::HttpTruncatedFmt, {lastReceived, lastTotal}), status.toInt(), true);
}
