#include "OpenSslTool.h"

#include <gtest/gtest.h>
#include <QProcess>

QByteArray RunOpenSsl(const QStringList& arguments, const QByteArray& input) {
  QProcess process;
  process.start(QStringLiteral("openssl"), arguments);
  if (!process.waitForStarted(10000)) {
    ADD_FAILURE() << "openssl does not start: " << process.errorString().toStdString();
    return QByteArray();
  }
  process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(30000);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return QByteArray();
  }
  return process.readAllStandardOutput();
}

QByteArray OpenSslEcb(const QByteArray& key, const QByteArray& input, bool encrypt, bool pad) {
  QStringList args{QStringLiteral("enc"), QStringLiteral("-aes-%1-ecb").arg(key.size() * 8), QStringLiteral("-K"),
                   QString::fromLatin1(key.toHex()), QStringLiteral("-nosalt")};
  if (!encrypt) args << QStringLiteral("-d");
  if (!pad) args << QStringLiteral("-nopad");
  return RunOpenSsl(args, input);
}
