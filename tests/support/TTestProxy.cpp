/*
 * Starts a tinyproxy process for one test, or records why it could not. The constructor writes a
 * configuration into the given folder and picks a free loopback port. It then launches the proxy
 * in the foreground and polls the port until it accepts a connection, trying a new port up to five
 * times. When it returns, either Port is nonzero or Problem holds the reason. The destructor stops
 * the process, Url builds the proxy address from the chosen port, and Requests reads back the
 * request lines the proxy logged into the same folder.
 */
#include "TTestProxy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
// Gets an unused loopback port by listening on port 0. The probe closes when it leaves scope, so
// another program may take the port before tinyproxy binds it, and the constructor's retry loop
// covers that case. Returns 0 when even the probe cannot listen.
int FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}
}  // namespace

TTestProxy::TTestProxy(const QString& folder, const QString& user, const QString& password) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), {"/usr/bin", "/usr/sbin"});
  if (program.isEmpty()) {
    FProblem = QStringLiteral("tinyproxy is not installed (tools/install-deps.sh installs it)");
    return;
  }
  QDir().mkpath(folder);
  FLog = folder + QStringLiteral("/tinyproxy.log");
  const QString config = folder + QStringLiteral("/tinyproxy.conf");
  // Runs until a port is accepted (FPort nonzero) or five attempts are used; each attempt rewrites
  // the configuration with a fresh port.
  for (int attempt = 0; attempt < 5 && FPort == 0; ++attempt) {
    const int port = FreePort();
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      FProblem = QStringLiteral("cannot write ") + config;
      return;
    }
    QString text = QStringLiteral(
                       "Port %1\nListen 127.0.0.1\nBind %2\nTimeout 60\nMaxClients 50\nAllow 127.0.0.1\n"
                       "LogFile \"%3\"\nLogLevel Connect\nDisableViaHeader Yes\n")
                       .arg(port)
                       .arg(QString::fromLatin1(OutgoingAddress), FLog);
    // BasicAuth is written only for a nonempty user, so the default constructor arguments give a
    // proxy that asks for no login.
    if (!user.isEmpty()) text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
    file.write(text.toUtf8());
    file.close();
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // "-d" keeps tinyproxy in the foreground, so QProcess holds the running proxy and can
    // terminate or kill it.
    FProcess.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), config});
    if (!FProcess.waitForStarted(10000)) {
      FProblem = QStringLiteral("tinyproxy did not start: ") + FProcess.errorString();
      return;
    }
    // Ready once it accepts a connection; a port taken meanwhile ends it: try another.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && FProcess.state() == QProcess::Running) {
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, quint16(port));
      if (socket.waitForConnected(200)) {
        FPort = port;
        break;
      }
      QThread::msleep(50);
    }
    // A failed attempt is killed and waited for before the next attempt starts FProcess again with
    // another port.
    if (FPort == 0) {
      FProcess.kill();
      FProcess.waitForFinished(5000);
    }
  }
  // The merged output of the last attempt goes into the problem text to explain why the proxy
  // never answered.
  if (FPort == 0)
    FProblem = QStringLiteral("tinyproxy did not accept connections: ") + QString::fromUtf8(FProcess.readAll());
}

TTestProxy::~TTestProxy() {
  if (FProcess.state() == QProcess::NotRunning) return;
  FProcess.terminate();
  // The proxy gets five seconds to stop after terminate before it is killed.
  if (!FProcess.waitForFinished(5000)) {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
}

QString TTestProxy::Url(const QString& user, const QString& password) const {
  const QString login = user.isEmpty() ? QString() : user + QLatin1Char(':') + password + QLatin1Char('@');
  return QStringLiteral("http://") + login + QStringLiteral("127.0.0.1:") + QString::number(FPort);
}

QStringList TTestProxy::Requests() const {
  QFile file(FLog);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList requests;
  // Compiled once for all calls. Each trimmed log line that contains "Request (file descriptor N):
  // " contributes the text after it; an unreadable log gives an empty list.
  static const QRegularExpression line(QStringLiteral("Request \\(file descriptor \\d+\\): (.*)$"));
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw).trimmed());
    if (match.hasMatch()) requests << match.captured(1);
  }
  return requests;
}
