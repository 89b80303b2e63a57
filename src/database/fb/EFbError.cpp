/*
 * Turns Firebird status vectors into text and EFbError exceptions. FbStatusText walks the vector
 * through fb_interpret, FromStatus adds SQLCODE, gdscode and SQLSTATE to that text, and
 * FromAttachStatus rewraps the message with the target tried. FbCheck is the raising check after a
 * client call.
 */
#include "database/fb/EFbError.h"
#include <QStringList>
#include "Messages.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbValue.h"
#include "platform/Format.h"

QString FbStatusText(const TFbClientLibrary& library, const ISC_STATUS* status, bool firstOnly) {
  QStringList pieces;
  const ISC_STATUS* cursor = status;
  char buffer[1024];
  // fb_interpret moves the cursor past each piece it writes and returns its length; 0 ends the
  // walk.
  while (library.fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
    // Object names and key values in the text follow the connection's character set.
    pieces << FbDecodeText(QByteArray(buffer));
    if (firstOnly) break;
  }
  // When not one piece could be read, the raw gdscode in status[1] is shown instead.
  if (pieces.isEmpty()) return Format(Msg::FbErrorCodeFmt, {static_cast<long long>(status[1])});
  return pieces.join(QLatin1Char('\n'));
}

EFbError EFbError::FromStatus(const TFbClientLibrary& library, const ISC_STATUS* status) {
  // SQLSTATE is five characters plus a terminator; six zeroed bytes keep it terminated, and
  // exactly five are taken.
  char state[6] = {};
  library.fb_sqlstate(state, status);
  return EFbError(FbStatusText(library, status), static_cast<int>(library.isc_sqlcode(status)),
                  static_cast<long>(status[1]), QString::fromLatin1(state, 5));
}

EFbError EFbError::FromAttachStatus(const TFbClientLibrary& library, const ISC_STATUS* status, const QString& target) {
  const EFbError error = FromStatus(library, status);
  return EFbError(FbAttachErrorText(error.Message(), target), error.SQLCode(), error.GdsCode(), error.SQLState());
}

QString FbAttachErrorText(const QString& serverMessage, const QString& target) {
  return Format(Msg::FbAttachFailedFmt, {serverMessage, target});
}

void FbCheck(const TFbClientLibrary& library, const ISC_STATUS* status) {
  if (FbFailed(status)) throw EFbError::FromStatus(library, status);
}
