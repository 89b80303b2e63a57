#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Package signatures for the tests: made by the real minisign tool, and, for the cases that
// tool never makes, with libsodium directly.
namespace MinisignTool {

// A key pair made by "minisign -G" (no password) in Folder as Name.pub and Name.key.
struct TKeyPair {
  QString PublicFile, SecretFile;
  QString PublicKey;  // the base64 line of the .pub file
  QString KeyId;      // as minisign prints it
};
TKeyPair Generate(const QString& folder, const QString& name);

// "minisign -S" of File with Key into SignatureFile (default: File + ".minisig"); Extra are
// further arguments ("-l" for the legacy form, "-t" COMMENT). Fails the running test when the
// tool fails. Returns the signature file's text.
QByteArray Sign(const TKeyPair& key, const QString& file, const QString& signatureFile = {},
                const QStringList& extra = {});

// An Ed25519 key made with libsodium, with the key id it claims.
struct TRawKey {
  QByteArray KeyId, PublicKey, SecretKey;
  QString PublicKeyText() const;  // as the base64 line of a .pub file
};
TRawKey NewRawKey(const QByteArray& keyId);

// A .minisig as minisign writes it, made with libsodium: the "ED" form (BLAKE2b-512 of Data
// signed), the key id and trusted comment as given, the global signature over SignedComment
// (default: the trusted comment itself).
QByteArray RawSignature(const TRawKey& key, const QByteArray& data, const QByteArray& trustedComment,
                        const QByteArray* signedComment = nullptr);

}  // namespace MinisignTool
