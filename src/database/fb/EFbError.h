#pragma once
#include <ibase.h>
#include "platform/Exception.h"

class TFbClientLibrary;

// An error reported by the Firebird client library: its message (every piece of the status
// vector, joined by newlines), the legacy SQLCODE, the SQLSTATE and the precise gdscode.
class EFbError : public Exception {
public:
  EFbError(QString message, int sqlCode, long gdsCode, QString sqlState)
      : Exception(std::move(message)), FSQLCode(sqlCode), FGdsCode(gdsCode), FSQLState(std::move(sqlState)) {}
  // Builds the error from a failed status vector.
  static EFbError FromStatus(const TFbClientLibrary& library, const ISC_STATUS* status);
  // The same for a failed attachment: the server's message, then what was tried (the host
  // and the database path or service), since the server's text often does not say.
  static EFbError FromAttachStatus(const TFbClientLibrary& library, const ISC_STATUS* status, const QString& target);

  int SQLCode() const { return FSQLCode; }
  long GdsCode() const { return FGdsCode; }
  const QString& SQLState() const { return FSQLState; }

private:
  int FSQLCode;
  long FGdsCode;
  QString FSQLState;
};

// True when a status vector reports a failure (warnings alone do not count).
inline bool FbFailed(const ISC_STATUS* status) { return status[0] == isc_arg_gds && status[1] != 0; }
// Raises EFbError when the status vector reports a failure.
void FbCheck(const TFbClientLibrary& library, const ISC_STATUS* status);
// The client library's text for a status vector: all pieces, or only the first.
QString FbStatusText(const TFbClientLibrary& library, const ISC_STATUS* status, bool firstOnly = false);
// An attachment's error text: the server's message and the connection string tried.
QString FbAttachErrorText(const QString& serverMessage, const QString& target);
