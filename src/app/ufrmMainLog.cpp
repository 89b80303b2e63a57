// The run log: coloured lines in the log pane and one log file per start.
#include "app/LogColorsGui.h"
#include "app/ufrmMain.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "libs/Format.h"
#include "libs/UpdaterVersion.h"
#include "ui_TfrmMain.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>

namespace {

QString LogFolder() { return GetUpdaterDataFolder() + Msg::LogFolderName + QLatin1Char('/'); }

QByteArray FileLine(const QString& line) { return line.toUtf8() + "\r\n"; }

}  // namespace

void TfrmMain::StartLog() {
  FUi->eLogText->clear();
  FUi->eLogText->setTextColor(ColorOf(TLogColor::clBlack));
  FLogFileName = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd+HHmmss[zzz]")) + ".log";
  FLogLines.clear();
  FLogFileSize = 0;
  FLogRewriteNeeded = true;  // a file of the same name is replaced, never added to
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
  WriteLog(Format(Msg::LogHeaderFmt, {date, Msg::ProductName, Msg::UpdaterName, UpdaterVersion}), TLogColor::clBlack);
}

void TfrmMain::WriteLog(const QString& text, TLogColor color, bool fileOnly) {
  const QLocale locale = QLocale::system();
  if (!fileOnly) {
    QTextEdit* pane = FUi->eLogText;
    QScrollBar* scroll = pane->verticalScrollBar();
    // The pane follows new lines unless the user scrolled back to read.
    const bool atEnd = scroll->value() == scroll->maximum();
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(ColorOf(color));
    if (!pane->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(locale.toString(QTime::currentTime(), QLocale::ShortFormat) + QLatin1Char(' ') + text, format);
    pane->document()->documentLayout()->documentSize();  // finishes the layout, so the scroll range is current
    if (atEnd) scroll->setValue(scroll->maximum());
  }
  FLogLines.append(locale.toString(QTime::currentTime(), QLocale::ShortFormat) + QLatin1Char(' ') + text);
  if (!FLogFileName.isEmpty()) FLogRewriteNeeded = !WriteLogFile(FLogLines.constLast());
  ProcessMessages();
}

void TfrmMain::Trace(const QString&) {}

// Appends Line; writes the whole log instead when the file is not known to hold every
// earlier line (new log, a failed write, or a file changed behind our back).
// Failures are reported by the result only: the log never raises.
bool TfrmMain::WriteLogFile(const QString& line) {
  QFile file(LogFolder() + FLogFileName);
  if (!FLogRewriteNeeded) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    if (file.size() == FLogFileSize) {
      const QByteArray bytes = FileLine(line);
      const bool ok = file.write(bytes) == bytes.size() && file.flush();
      if (ok) FLogFileSize += bytes.size();
      return ok;
    }
    file.close();
  }
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray all;
  for (const QString& l : std::as_const(FLogLines)) all += FileLine(l);
  if (file.write(all) != all.size() || !file.flush()) return false;
  FLogFileSize = all.size();
  return true;
}
