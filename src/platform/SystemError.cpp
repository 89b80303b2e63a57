/*
 * Turns errno values into text and raises them through the message table's system error template.
 */
#include "platform/SystemError.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <cstring>

QString SystemErrorText(int code) {
  // Zero gets a fixed message, not strerror's text.
  if (code == 0) return QString::fromUtf8(Msg::OSFunctionFailed);
  return QString::fromLocal8Bit(std::strerror(code));
}

void RaiseSystemError(int code, const QString& detail) { throw Exception(Format(Msg::SystemErrorFmt, {code, detail})); }
