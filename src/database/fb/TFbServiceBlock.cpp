/*
 * Builds a services manager request block byte by byte: the constructor writes the action code,
 * each Add appends a tag and its value, and Bytes hands the result to isc_service_start.
 */
#include "database/fb/TFbServiceBlock.h"
#include "Messages.h"
#include "database/fb/TFbParamBlock.h"
#include "platform/Format.h"

TFbServiceBlock::TFbServiceBlock(std::uint8_t action) { FBytes.append(static_cast<char>(action)); }

void TFbServiceBlock::AddString(std::uint8_t tag, const QString& value, const char* what) {
  const QByteArray bytes = value.toUtf8();
  if (bytes.size() > 0xFFFF) throw ERangeError(Format(Msg::FbServiceParamTooLongFmt, {what}));
  FBytes.append(static_cast<char>(tag));
  // Lengths go low byte first; a 300-byte text (0x012C) is written as 0x2C then 0x01, so the text
  // must stay within 65535 bytes.
  FBytes.append(static_cast<char>(bytes.size() & 0xFF));
  FBytes.append(static_cast<char>((bytes.size() >> 8) & 0xFF));
  FBytes.append(bytes);
}

void TFbServiceBlock::AddInt(std::uint8_t tag, std::uint32_t value) {
  FBytes.append(static_cast<char>(tag));
  for (int i = 0; i < 4; ++i) FBytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void TFbServiceBlock::AddByte(std::uint8_t tag, std::uint8_t value) {
  FBytes.append(static_cast<char>(tag));
  FBytes.append(static_cast<char>(value));
}

void TFbServiceBlock::AddFlag(std::uint8_t tag) { FBytes.append(static_cast<char>(tag)); }
