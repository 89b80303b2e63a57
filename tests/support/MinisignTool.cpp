#include "MinisignTool.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

#include <sodium.h>

namespace MinisignTool {

namespace {

bool RunMinisign(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("minisign"), arguments);
  if (!process.waitForStarted(10000)) {
    ADD_FAILURE() << "minisign does not start: " << process.errorString().toStdString();
    return false;
  }
  process.closeWriteChannel();
  process.waitForFinished(60000);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << "minisign " << arguments.join(' ').toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const uchar* Bytes(const QByteArray& data) { return reinterpret_cast<const uchar*>(data.constData()); }

QByteArray Sign(const QByteArray& message, const QByteArray& secretKey) {
  QByteArray signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<uchar*>(signature.data()), nullptr, Bytes(message), quint64(message.size()),
                       Bytes(secretKey));
  return signature;
}

}  // namespace

TKeyPair Generate(const QString& folder, const QString& name) {
  TKeyPair key{folder + "/" + name + ".pub", folder + "/" + name + ".key", {}, {}};
  RunMinisign({"-G", "-W", "-f", "-p", key.PublicFile, "-s", key.SecretFile});
  const QList<QByteArray> lines = Read(key.PublicFile).split('\n');
  key.PublicKey = QString::fromLatin1(lines.value(1).trimmed());
  key.KeyId = QString::fromLatin1(lines.value(0).split(' ').last().trimmed());
  return key;
}

QByteArray Sign(const TKeyPair& key, const QString& file, const QString& signatureFile, const QStringList& extra) {
  const QString target = signatureFile.isEmpty() ? file + ".minisig" : signatureFile;
  RunMinisign(QStringList{"-S", "-s", key.SecretFile, "-m", file, "-x", target} + extra);
  return Read(target);
}

QString TRawKey::PublicKeyText() const { return QString::fromLatin1(("Ed" + KeyId + PublicKey).toBase64()); }

TRawKey NewRawKey(const QByteArray& keyId) {
  EXPECT_GE(sodium_init(), 0);
  TRawKey key{keyId, QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'), QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
  crypto_sign_keypair(reinterpret_cast<uchar*>(key.PublicKey.data()), reinterpret_cast<uchar*>(key.SecretKey.data()));
  return key;
}

QByteArray RawSignature(const TRawKey& key, const QByteArray& data, const QByteArray& trustedComment,
                        const QByteArray* signedComment) {
  QByteArray hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<uchar*>(hash.data()), size_t(hash.size()), Bytes(data), quint64(data.size()),
                     nullptr, 0);
  const QByteArray signature = Sign(hash, key.SecretKey);
  const QByteArray global = Sign(signature + (signedComment ? *signedComment : trustedComment), key.SecretKey);
  return "untrusted comment: signature from libsodium\n" + ("ED" + key.KeyId + signature).toBase64() +
         "\ntrusted comment: " + trustedComment + "\n" + global.toBase64() + "\n";
}

}  // namespace MinisignTool
