#pragma once
#include "libs/Exception.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

// A value too long for its place (the runtime's range check).
class ERangeError : public Exception {
public:
  using Exception::Exception;
};

// A database parameter block: the version byte, then clusters of tag, length byte, value.
// Texts go in as UTF-8 bytes; a value over 255 bytes raises ERangeError.
class TFbParamBlock {
public:
  TFbParamBlock();  // starts with isc_dpb_version1
  void AddString(std::uint8_t tag, const QString& value, const char* what);
  void AddBytes(std::uint8_t tag, const QByteArray& value, const char* what);
  void AddInt(std::uint8_t tag, std::int32_t value);  // 4 bytes, little-endian
  const QByteArray& Bytes() const { return FBytes; }

private:
  QByteArray FBytes;
};
