#pragma once
#include "libs/TOperationHost.h"

#include <QElapsedTimer>
#include <QString>

// Moves and copies of single files with their progress on the host's bar ("Copying file ...
// to ..."), repainted a few times a second, the first and last state always.
class TFileCopies {
public:
  explicit TFileCopies(TOperationHost& host) : FHost(host) {}

  // Moves Source to Target (also across file systems), replacing Target.
  void Move(const QString& source, const QString& target);
  // Copies Source to Target, replacing it; the error's message, empty on success.
  QString Copy(const QString& source, const QString& target);
  // Shows the progress of the move or copy named by CopySource/CopyTarget; always continues.
  bool Callback(qint64 totalBytes, qint64 bytesTransferred);
  // Whether progress that comes many times a second is shown now: Edge (the first or last
  // state) always, in between a few times a second (each repaint slows the work down).
  bool Due(bool edge);

  const QString& CopySource() const { return FCopySource; }
  const QString& CopyTarget() const { return FCopyTarget; }

private:
  TOperationHost& FHost;
  QString FCopySource;  // as the bar names it: the file name of a move, the path of a copy
  QString FCopyTarget;
  QElapsedTimer FShown;
};
