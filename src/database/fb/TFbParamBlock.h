#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include "platform/Exception.h"

// A value too long for its place (the runtime's range check).
class ERangeError : public Exception {
public:
  using Exception::Exception;
};

// Seconds an attachment (database or services manager) waits for the server to answer
// before it fails. Without it the client library waits about three minutes for a host
// that accepts the connection and never answers, and the program hangs that long. 15 s is
// ample for a server under load on a slow network; an idle refresh may use less.
inline constexpr int FbDefaultConnectTimeout = 15;

// A database (or services attach) parameter block: the version bytes, then clusters of tag,
// length byte, value. Texts go in as UTF-8 bytes; a value over 255 bytes raises ERangeError.
class TFbParamBlock {
public:
  TFbParamBlock();  // starts with isc_dpb_version1
  explicit TFbParamBlock(const QByteArray& header);
  void AddString(std::uint8_t tag, const QString& value, const char* what);
  void AddBytes(std::uint8_t tag, const QByteArray& value, const char* what);
  void AddInt(std::uint8_t tag, std::int32_t value);  // 4 bytes, little-endian
  // The connect timeout cluster (same tag for databases and services); none for 0 or less,
  // which leaves the client library's own wait.
  void AddConnectTimeout(int seconds);
  const QByteArray& Bytes() const { return FBytes; }

private:
  QByteArray FBytes;
};
