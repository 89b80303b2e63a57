/*
 * Builds a parameter block in call order: the constructor lays down the version byte or a caller's
 * header, and each Add call appends one cluster of tag, length and value, which Bytes returns as
 * built.
 */
#include "database/fb/TFbParamBlock.h"
#include <ibase.h>
#include "Messages.h"
#include "platform/Format.h"

TFbParamBlock::TFbParamBlock() { FBytes.append(static_cast<char>(isc_dpb_version1)); }

TFbParamBlock::TFbParamBlock(const QByteArray& header) : FBytes(header) {}

void TFbParamBlock::AddString(std::uint8_t tag, const QString& value, const char* what) {
  AddBytes(tag, value.toUtf8(), what);
}

void TFbParamBlock::AddBytes(std::uint8_t tag, const QByteArray& value, const char* what) {
  if (value.size() > 255) throw ERangeError(Format(Msg::FbParamTooLongFmt, {what}));
  FBytes.append(static_cast<char>(tag));
  FBytes.append(static_cast<char>(value.size()));
  FBytes.append(value);
}

void TFbParamBlock::AddInt(std::uint8_t tag, std::int32_t value) {
  FBytes.append(static_cast<char>(tag));
  FBytes.append(char(4));
  auto v = static_cast<std::uint32_t>(value);
  // The value goes out lowest byte first through the unsigned cast: 15 becomes 0F 00 00 00, and -1
  // becomes FF FF FF FF.
  for (int i = 0; i < 4; ++i) FBytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void TFbParamBlock::AddConnectTimeout(int seconds) {
  if (seconds > 0) AddInt(isc_dpb_connect_timeout, seconds);
}
