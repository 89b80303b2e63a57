#pragma once
#include "platform/Exception.h"

// A failed HTTP transfer. Status is the server's HTTP status, or 0 when no status came (the
// connection failed, broke off or stalled). Transient failures (the network, the server's 5xx,
// 408 and 429) may well pass when the transfer is tried again; the others will not.
class EHttpError : public Exception {
public:
  EHttpError(QString message, int status, bool transient)
      : Exception(std::move(message)), FStatus(status), FTransient(transient) {}
  int Status() const { return FStatus; }
  bool Transient() const { return FTransient; }

private:
  int FStatus;
  bool FTransient;
};
