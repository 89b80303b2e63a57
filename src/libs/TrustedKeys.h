#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// A minisign public key that the practice trusts to sign packages: the base64 line of a
// minisign ".pub" file ("Ed", an 8-byte key id, the 32-byte Ed25519 key).
struct TTrustedKey {
  QByteArray KeyId;      // 8 bytes, as stored in the key and in every signature it makes
  QByteArray PublicKey;  // 32 bytes
  QString Text;          // the base64 line
};

// The key id as minisign prints it: upper-case hex without leading zeros ("EE29C931208424D8").
QString KeyIdText(const QByteArray& keyId);
// The key ids of Keys, joined by ", ".
QString KeyIdsText(const QList<TTrustedKey>& keys);

// The keys of the setting's text: base64 lines separated by blanks, commas or line breaks; a
// pasted ".pub" file's "untrusted comment:" line is skipped. Raises for anything that is no
// minisign public key, and for a key given twice.
QList<TTrustedKey> ParseTrustedKeys(const QString& text);
// The keys as the settings file stores them: their base64 lines, separated by one blank.
QString TrustedKeysText(const QList<TTrustedKey>& keys);
