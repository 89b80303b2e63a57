// The package number reset: a support operation that records another installed package number,
// so that the next update run installs packages again or skips them.
#include "app/TUpdater.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

int TUpdater::AskNewPackageNumber(int start) {
  TNewPackageNumberRequest request;
  request.Number = start;
  return Prompts().Ask(request) == mrOk ? request.Number : 0;
}

void TUpdater::ResetPackageNumber() {
  const int oldNumber = FPackageNumber;
  const int newNumber = AskNewPackageNumber(oldNumber);
  if (newNumber <= 0 || newNumber == oldNumber) return;
  // The dialog keeps its number in range; an answer from elsewhere is refused before anything is written.
  if (newNumber < TNewPackageNumberRequest::MinNumber || newNumber > TNewPackageNumberRequest::MaxNumber)
    throw Exception(Format(Msg::NewNumberOutOfRangeFmt,
                           {newNumber, TNewPackageNumberRequest::MinNumber, TNewPackageNumberRequest::MaxNumber}));
  // Not while an update run works on the same installation, from this or another workstation.
  WithRunLock([&] {
    WriteLog(Format(Msg::ResetPackageNumberFmt, {oldNumber, newNumber}), TLogColor::clRed);
    UpdatePackageNumber(newNumber);
    ReadDatabaseVersion();
  });
  Check();
  // A statement that failed was written in red; the reset must not look done when it is not.
  if (FPackageNumber != newNumber) {
    const QString message = Format(Msg::ResetPackageNotRecordedFmt, {newNumber, FPackageNumber});
    WriteLog(message, TLogColor::clRed);
    throw Exception(message);
  }
}
