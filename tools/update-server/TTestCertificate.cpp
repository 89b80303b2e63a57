/*
 * Runs the openssl command to make a self-signed EC certificate and its unencrypted key in the
 * given folder, returning their paths or throwing with the tool's output.
 */
#include "TTestCertificate.h"

#include <QDir>
#include <QProcess>
#include <stdexcept>

TTestCertificate TTestCertificate::Create(const QString& folder) {
  QDir().mkpath(folder);
  TTestCertificate result{QDir(folder).filePath("server.crt"), QDir(folder).filePath("server.key")};
  QProcess openssl;
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start("openssl",
                {"req", "-x509", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-days", "2",
                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
                 result.KeyFile, "-out", result.CertFile});
  const bool finished = openssl.waitForFinished(60000);
  // A timeout, a crash or a nonzero exit all throw; a failure to start is reported on its own
  // because openssl then wrote nothing to read.
  if (!finished || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
    throw std::runtime_error("openssl could not make a test certificate: " +
                             (openssl.error() == QProcess::FailedToStart ? QString("openssl not found")
                                                                         : QString::fromLocal8Bit(openssl.readAll()))
                                 .toStdString());
  return result;
}
