/*
 * Turns the trusted-keys setting into minisign public keys and back. ParseTrustedKeys splits the
 * text into words, decodes each with ParseKey and rejects repeated key ids. Each key keeps its
 * original base64 text, so TrustedKeysText writes it back unchanged. KeyIdText renders a key id as
 * minisign prints it.
 */
#include "libs/TrustedKeys.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr qsizetype kKeyIdBytes = 8;
constexpr qsizetype kPublicKeyBytes = 32;

TTrustedKey ParseKey(const QString& text) {
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Invalid base64 gives an empty array, which fails the length test below, so it is reported like
  // a key of the wrong size. The length must be exactly 2 + 8 + 32 = 42 bytes.
  const QByteArray bytes = decoded ? *decoded : QByteArray();
  // Only Ed25519 keys exist; the algorithm bytes say so.
  if (!text.isEmpty() && text.size() < 200 && bytes.size() == 2 + kKeyIdBytes + kPublicKeyBytes &&
      bytes.startsWith("Ed"))
    return {bytes.mid(2, kKeyIdBytes), bytes.mid(2 + kKeyIdBytes), text};
  // Only the first 80 characters of the rejected word go into the message.
  throw Exception(Format(Msg::TrustedKeyInvalidFmt, {text.left(80)}));
}

}  // namespace

QString KeyIdText(const QByteArray& keyId) {
  // Stored little-endian; minisign prints it as a number, without leading zeros.
  quint64 value = 0;
  // The last byte becomes the most significant. For example, id bytes 34 12 00 00 00 00 00 00 give
  // 0x1234, printed as "1234".
  for (qsizetype i = keyId.size() - 1; i >= 0; --i) value = (value << 8) | uchar(keyId[i]);
  return QString::number(value, 16).toUpper();
}

QString KeyIdsText(const QList<TTrustedKey>& keys) {
  QStringList ids;
  for (const TTrustedKey& key : keys) ids << KeyIdText(key.KeyId);
  return ids.join(QStringLiteral(", "));
}

QList<TTrustedKey> ParseTrustedKeys(const QString& text) {
  QList<TTrustedKey> keys;
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
    // The comment line is skipped only when it starts the line after trimming. Elsewhere its words
    // would be parsed as keys and raise.
    if (line.trimmed().startsWith(QLatin1String("untrusted comment:"))) continue;
    for (const QString& word : line.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
      TTrustedKey key = ParseKey(word);
      for (const TTrustedKey& known : keys)
        if (known.KeyId == key.KeyId) throw Exception(Format(Msg::TrustedKeyTwiceFmt, {KeyIdText(key.KeyId)}));
      keys << key;
    }
  }
  return keys;
}

QString TrustedKeysText(const QList<TTrustedKey>& keys) {
  QStringList lines;
  for (const TTrustedKey& key : keys) lines << key.Text;
  // One blank is among the separators ParseTrustedKeys splits on, so this text parses back to the
  // same keys.
  return lines.join(QLatin1Char(' '));
}
