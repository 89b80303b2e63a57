/*
 * Converts between Windows-1252 bytes and text. Bytes below 0x80 and from 0xA0 up keep their
 * number as the character code, and bytes 0x80 to 0x9F go through the 32-entry table. The reverse
 * direction searches that table.
 */
#include "platform/Windows1252.h"

namespace {
// Bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

int ByteOf(char16_t c) {
  // A character with the same number in both sets returns itself. Any other is looked up linearly
  // in the table, giving 0x80 plus its index, or -1 when absent.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (HighControls[i] == c) return 0x80 + i;
  return -1;
}
}  // namespace

QString Windows1252ToText(const QByteArray& bytes) {
  // Each byte gives exactly one UTF-16 unit, so the string is sized once and written by index.
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    out[i] = QChar(b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char16_t(b));
  }
  return text;
}

QByteArray TextToWindows1252(const QString& text, bool* ok) {
  QByteArray bytes;
  bytes.reserve(text.size());
  bool all = true;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int b = ByteOf(text[i].unicode());
    if (b < 0) {
      all = false;
      // One '?' for a character outside the basic plane, as for any other.
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    // A character with no byte becomes '?', and all is cleared so the caller can tell the result
    // lost text.
    bytes.append(static_cast<char>(b < 0 ? '?' : b));
  }
  if (ok) *ok = all;
  return bytes;
}
