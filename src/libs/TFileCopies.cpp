/*
 * Move and Copy record the names the bar shows, then pass Callback to the platform copy routines.
 * Callback lets Due throttle repaints and scales the byte counts with BarRange before handing them
 * to the host's ShowProgress.
 */
#include "libs/TFileCopies.h"

#include "Messages.h"
#include "libs/ProgressRange.h"
#include "platform/Exception.h"
#include "platform/FileCopy.h"
#include "platform/Format.h"

#include <QFileInfo>

void TFileCopies::Move(const QString& source, const QString& target) {
  // A move shows only the source's file name.
  FCopySource = QFileInfo(source).fileName();
  FCopyTarget = target;
  MoveFileWithProgress(source, target, TExistingTarget::Replace,
                       [this](qint64 total, qint64 transferred) { return Callback(total, transferred); });
}

QString TFileCopies::Copy(const QString& source, const QString& target) {
  FCopySource = source;
  FCopyTarget = target;
  try {
    CopyFileWithProgress(source, target, TExistingTarget::Replace,
                         [this](qint64 total, qint64 transferred) { return Callback(total, transferred); });
  } catch (const std::exception& e) {
    // Copy errors come back as text; Move lets its errors go on.
    return ExceptionMessage(e);
  }
  return {};
}

bool TFileCopies::Due(bool edge) {
  constexpr qint64 kShowEveryMs = 50;
  // The first call, with the timer not yet started, is always shown.
  if (!edge && FShown.isValid() && FShown.elapsed() < kShowEveryMs) return false;
  FShown.start();
  return true;
}

bool TFileCopies::Callback(qint64 totalBytes, qint64 bytesTransferred) {
  if (!Due(bytesTransferred == 0 || bytesTransferred >= totalBytes)) {
    // Skipped repaints still let the host process messages so the window keeps answering.
    FHost.ProcessMessages();
    return true;
  }
  const auto [position, max] = BarRange(bytesTransferred, totalBytes);
  FHost.ShowProgress(Format(Msg::CopyingFileFmt, {FCopySource, FCopyTarget}), true, Msg::CopyCaption, position, max);
  // Never asks the copy to stop.
  return true;
}
