#include "app/TLogPaneGui.h"

#include "app/LogColorsGui.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

constexpr int kShowEveryMs = 100;

}  // namespace

TLogPane::TLogPane(QTextEdit* pane) : QObject(pane), FPane(pane), FTimer(new QTimer(this)) {
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, [this] { Flush(); });
}

void TLogPane::Clear() {
  FPending.clear();
  FTimer->stop();
  FPane->clear();
  FPane->setTextColor(ColorOf(TLogColor::clBlack));
}

void TLogPane::Add(const QString& line, TLogColor color) {
  FPending.append({line, color});
  const qint64 since = FShown.isValid() ? FShown.elapsed() : kShowEveryMs;
  if (since >= kShowEveryMs) {
    Flush();
  } else if (!FTimer->isActive()) {
    FTimer->start(int(kShowEveryMs - since));
  }
}

void TLogPane::Flush() {
  FTimer->stop();
  if (FPending.isEmpty()) return;
  QScrollBar* scroll = FPane->verticalScrollBar();
  // The pane follows new lines unless the user scrolled back to read.
  const bool atEnd = scroll->value() == scroll->maximum();
  QTextDocument* document = FPane->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();  // one layout for the whole batch
  bool first = document->isEmpty();
  QTextCharFormat format;
  for (const TPendingLine& pending : std::as_const(FPending)) {
    format.setForeground(ColorOf(pending.Color));
    if (!first) cursor.insertBlock();
    first = false;
    cursor.insertText(pending.Line, format);
  }
  cursor.endEditBlock();
  FPending.clear();
  document->documentLayout()->documentSize();  // finishes the layout, so the scroll range is current
  if (atEnd) {
    // The pane's own cursor moves along with text inserted where it stands, so it would sit
    // at the end of the last line and drag the view to the right whenever the pane is shown
    // or resized. Following the log means seeing each line from its time stamp on.
    if (!FPane->textCursor().hasSelection()) FPane->setTextCursor(QTextCursor(document->lastBlock()));
    scroll->setValue(scroll->maximum());
    FPane->horizontalScrollBar()->setValue(0);
  }
  FShown.start();
}
