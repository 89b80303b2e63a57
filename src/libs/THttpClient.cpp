#include "libs/THttpClient.h"

#include "Messages.h"
#include "libs/EHttpError.h"
#include "platform/Format.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace {

int GDefaultStallTimeout = 60000;
TProxySetting GProxySetting;

QString ProxyName(const TProxyChoice& choice) {
  return Format(Msg::ProxyNameFmt, {choice.Address.Display(), choice.Source});
}

// Qt's OpenSSL backend looks up the system's authorities itself and ignores OpenSSL's
// SSL_CERT_FILE and SSL_CERT_DIR. Authorities named there are trusted in addition to the
// system's, as OpenSSL programs on this machine would trust them.
QList<QSslCertificate> ExtraAuthorities() {
  QList<QSslCertificate> result;
  const QString file = qEnvironmentVariable("SSL_CERT_FILE");
  if (!file.isEmpty()) result += QSslCertificate::fromPath(file, QSsl::Pem);
  for (const QString& folder : qEnvironmentVariable("SSL_CERT_DIR").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    result +=
        QSslCertificate::fromPath(folder + QLatin1String("/*"), QSsl::Pem, QSslCertificate::PatternSyntax::Wildcard);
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

bool IsProxyError(QNetworkReply::NetworkError error) {
  return error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError;
}

// Failures that, with a proxy in the way, may be the proxy's: Qt connects to the proxy (so it
// is the proxy's host that is not found or refuses), and it reports some refusals of a tunnel
// as a broken connection. A transfer that breaks off later is the server's.
bool MayBeProxyFailure(QNetworkReply::NetworkError error) {
  return IsProxyError(error) || error == QNetworkReply::UnknownNetworkError ||
         error == QNetworkReply::HostNotFoundError || error == QNetworkReply::ConnectionRefusedError;
}

// Asks an HTTP proxy for a tunnel to Target with the address's login and returns the status
// it answers; -1 when it cannot be reached (Cause then says why). Only for diagnosing a failed
// request: a few seconds at most.
int ProbeHttpProxy(const TProxyAddress& proxy, const QUrl& target, QString& cause) {
  if (proxy.Scheme != QLatin1String("http")) return 0;
  constexpr int kWait = 5000;
  QTcpSocket socket;
  socket.connectToHost(proxy.Host, quint16(proxy.Port));
  if (!socket.waitForConnected(kWait)) {
    cause = Sentence(socket.errorString());
    return -1;
  }
  const QByteArray where = target.host(QUrl::FullyEncoded).toUtf8() + ':' +
                           QByteArray::number(target.port(target.scheme() == QLatin1String("https") ? 443 : 80));
  QByteArray request = "CONNECT " + where + " HTTP/1.1\r\nHost: " + where + "\r\n";
  if (!proxy.User.isEmpty())
    request +=
        "Proxy-Authorization: Basic " + (proxy.User + QLatin1Char(':') + proxy.Password).toUtf8().toBase64() + "\r\n";
  socket.write(request + "\r\n");
  QByteArray line;
  while (!line.contains('\n') && socket.waitForReadyRead(kWait)) line += socket.readAll();
  const QList<QByteArray> words = line.left(line.indexOf('\n')).split(' ');
  return words.size() >= 2 && words[0].startsWith("HTTP/") ? words[1].toInt() : 0;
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

const TProxySetting& THttpClient::ProxySetting() { return GProxySetting; }

void THttpClient::SetProxySetting(const TProxySetting& setting) { GProxySetting = setting; }

QString THttpClient::ProxyNameFor(const QString& url) {
  const TProxyChoice choice = ChooseProxy(QUrl(url.trimmed()), GProxySetting);
  return choice.Direct ? QString() : ProxyName(choice);
}

void THttpClient::Fail(const QString& url, const QString& cause, int status, bool transient) {
  throw EHttpError(
      cause.isEmpty() ? Format(Msg::DownloadErrorFmt, {url}) : Format(Msg::DownloadErrorCauseFmt, {url, cause}), status,
      transient);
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
  Stream(
      url, {}, {},
      [&](const char* data, qint64 size) {
        if (file.write(data, size) != size) Fail(url, Format(Msg::HttpFileWriteFmt, {fileName, file.errorString()}));
      },
      progress);
  if (!file.flush()) Fail(url, Format(Msg::HttpFileWriteFmt, {fileName, file.errorString()}));
  file.close();
  if (file.error() != QFileDevice::NoError) Fail(url, Format(Msg::HttpFileWriteFmt, {fileName, file.errorString()}));
  guard.Keep();
}

void THttpClient::Stream(const QString& url, const THeaders& headers, const THeadCheck& head, const TSink& sink,
                         const TProgress& progress) {
  const QUrl address = CheckedUrl(url);
  TProxyChoice proxy;
  try {
    proxy = ChooseProxy(address, GProxySetting);
  } catch (const Exception& e) {
    Fail(url, e.Message());
  }
  FManager->setProxy(proxy.Proxy());
  // Qt asks here when the proxy wants a login it has not got or refused the one it had.
  bool proxyLoginRefused = false;
  const QMetaObject::Connection loginAsked =
      QObject::connect(FManager.get(), &QNetworkAccessManager::proxyAuthenticationRequired,
                       [&proxyLoginRefused](const QNetworkProxy&, QAuthenticator*) { proxyLoginRefused = true; });
  struct TDisconnect {
    QMetaObject::Connection Connection;
    ~TDisconnect() { QObject::disconnect(Connection); }
  } disconnectLater{loginAsked};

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
  if (!proxy.Direct && (MayBeProxyFailure(reply->error()) || status.toInt() == 407 || proxyLoginRefused)) {
    // Qt reports a refused login of a tunnel as a broken connection: ask the proxy itself.
    QString cause = Sentence(reply->errorString());
    const int answer = status.toInt() == 407 || proxyLoginRefused ? 407 : ProbeHttpProxy(proxy.Address, address, cause);
    // Some proxies (tinyproxy) refuse a wrong login of a tunnel with 401 instead of 407.
    if (answer == 407 && proxy.Address.User.isEmpty())
      Fail(url, Format(Msg::ProxyLoginMissingFmt, {ProxyName(proxy)}), answer, false);
    if (answer == 407 || answer == 401)
      Fail(url, Format(Msg::ProxyLoginRefusedFmt, {ProxyName(proxy), answer}), answer, false);
    // The proxy answered the probe: the failure is not its own, and is reported as any other.
    if (answer == -1 || IsProxyError(reply->error()))
      Fail(url, Format(Msg::ProxyUnreachableFmt, {ProxyName(proxy), cause}), 0, true);
  }
  if (status.isValid() && !IsSuccessStatus(*reply)) {
    const int code = status.toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    Fail(url, reason.isEmpty() ? Format(Msg::HttpStatusCodeFmt, {code}) : Format(Msg::HttpStatusFmt, {code, reason}),
         code, code >= 500 || code == 408 || code == 429);
  }
  if (reply->error() != QNetworkReply::NoError) {
    // What the network did may pass; a refused certificate or an unknown protocol will not.
    const QNetworkReply::NetworkError error = reply->error();
    const bool transient =
        error != QNetworkReply::SslHandshakeFailedError && error != QNetworkReply::ProtocolUnknownError &&
        error != QNetworkReply::ProtocolInvalidOperationError && error != QNetworkReply::InsecureRedirectError &&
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
