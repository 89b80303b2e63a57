#pragma once
#include <cstdint>
#include "platform/Exception.h"

// The connection test could not attach: the client library's message and the error code
// that isc_attach_database returned.
class TTestConnectionException : public Exception {
public:
  TTestConnectionException(QString message, std::int32_t errorCode)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  std::int32_t ErrorCode() const { return FErrorCode; }

private:
  std::int32_t FErrorCode;
};
