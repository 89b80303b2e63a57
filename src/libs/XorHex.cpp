/*
 * Turns bytes into lower-case hex after an XOR with a repeating key, and back again. The decoder
 * takes the key position from the pair number i / 2, which matches the encoder's byte index: with
 * a 3-byte key, text byte 4 meets key byte 1 on both sides.
 */
#include "libs/XorHex.h"

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

QByteArray XorHexEncode(const QByteArray& key, const QByteArray& text) {
  static const char digits[] = "0123456789abcdef";
  QByteArray hex;
  hex.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    uchar b = static_cast<uchar>(text[i]);
    if (!key.isEmpty()) b ^= static_cast<uchar>(key[i % key.size()]);
    hex += digits[b >> 4];
    hex += digits[b & 0x0F];
  }
  return hex;
}

QByteArray XorHexDecode(const QByteArray& key, const QByteArray& hex) {
  QByteArray text;
  text.reserve(hex.size() / 2);
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    // A bad pair still yields one byte, so every later byte keeps its key position.
    uchar b = high < 0 || low < 0 ? uchar(32) : static_cast<uchar>(high * 16 + low);
    const qsizetype index = i / 2;
    if (!key.isEmpty()) b ^= static_cast<uchar>(key[index % key.size()]);
    text += static_cast<char>(b);
  }
  return text;
}
