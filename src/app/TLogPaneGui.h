#pragma once
#include "libs/TRunLog.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QTextEdit;
class QTimer;

// The window's run-log pane. Lines are shown in batches a few times a second: laying out and
// repainting the pane for every line cost far more than the line itself. A line after a quiet
// spell shows at once; Flush shows what waits (before a question, when work ends).
class TLogPane : public QObject {
public:
  explicit TLogPane(QTextEdit* pane);

  // Empties the pane and drops the lines that wait.
  void Clear();
  // One line in its colour; shown now or with the next batch.
  void Add(const QString& line, TLogColor color);
  // Shows every waiting line now.
  void Flush();

private:
  struct TPendingLine {
    QString Line;
    TLogColor Color;
  };

  QTextEdit* FPane;
  QTimer* FTimer;        // shows the last lines of a burst
  QElapsedTimer FShown;  // since the pane last changed
  QList<TPendingLine> FPending;
};
