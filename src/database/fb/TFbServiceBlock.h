#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// The request block of a services manager action (isc_service_start). Its encoding differs
// from the attach parameter block: the action code first, texts with a two-byte length,
// integers as four bytes without a length, flags as the tag alone. A text over 65535 bytes
// raises ERangeError.
class TFbServiceBlock {
public:
  explicit TFbServiceBlock(std::uint8_t action);
  void AddString(std::uint8_t tag, const QString& value, const char* what);  // UTF-8 bytes
  void AddInt(std::uint8_t tag, std::uint32_t value);                        // 4 bytes, little-endian
  void AddByte(std::uint8_t tag, std::uint8_t value);
  void AddFlag(std::uint8_t tag);
  const QByteArray& Bytes() const { return FBytes; }

private:
  QByteArray FBytes;
};
