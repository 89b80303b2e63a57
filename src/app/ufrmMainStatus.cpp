// Stage indicator, current-operation progress, status labels, run-log pane and the details pane.
#include "app/LogColorsGui.h"
#include "app/TLogPaneGui.h"
#include "app/ufrmMain.h"

#include "Messages.h"
#include "database/DatabaseProbe.h"
#include "platform/Format.h"
#include "ui_TfrmMain.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <algorithm>

namespace {

constexpr int kClientMinWidth = 592;  // 600..608 with the window's 4-pixel borders
constexpr int kClientMaxWidth = 600;

// Label texts show line breaks as written; a lone carriage return also breaks the line.
QString DisplayText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// A path shortened in the middle so that its last part stays readable.
QString PathEllipsis(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;
  const QString dots = QStringLiteral("...");
  const int cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
  if (cut > 0) {
    const QString tail = path.mid(cut);
    const int room = width - metrics.horizontalAdvance(dots + tail);
    if (room > 0) {
      QString head = path.left(cut);
      while (!head.isEmpty() && metrics.horizontalAdvance(head) > room) head.chop(1);
      if (!head.isEmpty()) return head + dots + tail;
    }
  }
  return metrics.elidedText(path, Qt::ElideMiddle, width);
}

void SetTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

}  // namespace

QProgressBar* TfrmMain::StageBar(int n) const {
  QProgressBar* bars[] = {FUi->pb1, FUi->pb2, FUi->pb3, FUi->pb4};
  return n >= 1 && n <= 4 ? bars[n - 1] : nullptr;
}

QLabel* TfrmMain::StageLabel(int n) const {
  QLabel* labels[] = {FUi->ls1, FUi->ls2, FUi->ls3, FUi->ls4};
  return n >= 1 && n <= 4 ? labels[n - 1] : nullptr;
}

void TfrmMain::ResetStage(int n) {
  StageBar(n)->setValue(0);
  SetTextColor(StageLabel(n), ColorOf(TLogColor::clGrayText));
}

void TfrmMain::SetStage(int n) {
  if (n == 0) {
    for (int i = 1; i <= 4; ++i) ResetStage(i);
    return;
  }
  if (n < 1 || n > 4) return;
  for (int i = n; i <= 4; ++i) ResetStage(i);
  SetTextColor(StageLabel(n), ColorOf(TLogColor::clBlue));
  FCurrentStage = n;
}

void TfrmMain::StepStage() {
  if (QProgressBar* bar = StageBar(FCurrentStage)) bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

void TfrmMain::CompleteStage() {
  if (QProgressBar* bar = StageBar(FCurrentStage)) bar->setValue(bar->maximum());
}

void TfrmMain::SetStageMax(int n, int max) {
  // A bar with no range would show a busy animation instead of an empty bar.
  if (QProgressBar* bar = StageBar(n)) bar->setMaximum(std::max(max, 1));
}

void TfrmMain::ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) {
  FUi->lProgressDetail->setText(DisplayText(text));
  SetTextColor(FUi->lProgressDetail, palette().color(QPalette::WindowText));
  if (showBar) {
    if (FUi->pCurrentProgress->isHidden()) FUi->pCurrentProgress->show();
    if (max > 0 && max != FUi->pbCurrent->maximum()) FUi->pbCurrent->setMaximum(max);
    FUi->pbCurrent->setValue(std::clamp(position, 0, FUi->pbCurrent->maximum()));
    FUi->lProgressBarCaption->setText(caption.isEmpty() ? QString(Msg::ProgressCaption) : caption);
  }
}

void TfrmMain::HideProgress() {
  FUi->pCurrentProgress->hide();
  FUi->lProgressDetail->clear();
}

void TfrmMain::StatusChanged(bool keepDetail) {
  auto& u = *FUi;
  const TUpdater& updater = *FUpdater;
  u.lHVFolder->setText(updater.CommonFolder());
  u.lHVFolder->setToolTip(updater.CommonFolder());
  const QString database = updater.DatabaseName();
  u.lMedical->setText(PathEllipsis(database, u.lMedical->fontMetrics(), u.lMedical->width()));
  // A database that is not online is the first thing to see.
  const int shutdownMode = updater.ShutdownMode();
  u.lMedical->setToolTip(shutdownMode == 0 ? database : ShutdownStateText(database, shutdownMode));
  SetTextColor(u.lMedical, shutdownMode != 0 ? ColorOf(TLogColor::clRed) : palette().color(QPalette::WindowText));
  const int users = updater.UsersConnected();
  const bool countFailed = updater.UsersRefreshFailed();
  u.lUConnected->setText(countFailed ? QString::fromUtf8(Msg::UsersCountFailed) : Format("%d", {users}));
  u.lUConnected->setToolTip(updater.UsersRefreshError());
  SetTextColor(u.lUConnected,
               users > 0 || countFailed ? ColorOf(TLogColor::clRed) : palette().color(QPalette::WindowText));
  u.lEdition->setText(TUpdater::EditionName(updater.Edition()));
  u.lPkg->setText(Format("%d", {updater.PackageNumber()}));
  u.lMeta->setText(Format(Msg::MetadataVersionFmt, {updater.MetadataMajor(), updater.MetadataMinor()}));
  if (!keepDetail) {
    // An earlier run that did not end comes first: what it left and what was done about it.
    QStringList detail = updater.InterruptedRun();
    detail << DisplayText(updater.StatusDetail());
    u.lProgressDetail->setText(detail.join(QLatin1Char('\n')));
    const bool failed = updater.CheckState() == TCheckState::Failed || !updater.InterruptedRun().isEmpty();
    SetTextColor(u.lProgressDetail, failed ? ColorOf(TLogColor::clRed) : palette().color(QPalette::WindowText));
  }
  UpdateActions();
}

void TfrmMain::LayOutNow() {
  // Geometry is needed before the window is first shown (the details toggle measures the log pane).
  QList<QWidget*> widgets{this};
  widgets += findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (QLayout* l = w->layout()) {
      l->invalidate();
      l->activate();
    }
  }
}

void TfrmMain::ApplySizeLimits() {
  if (FDetailsHidden) {
    setFixedSize(size());  // refuses every resize
    return;
  }
  setMinimumWidth(kClientMinWidth);
  setMaximumWidth(kClientMaxWidth);
  // The log may shrink to nothing, but the details header stays visible.
  setMinimumHeight(height() - FUi->pDetails->height() + FUi->pDetailsHeader->height());
  setMaximumHeight(QWIDGETSIZE_MAX);
}

void TfrmMain::ToggleDetails() {
  QWidget* log = FUi->eLogText;
  const bool visible = !log->isHidden();
  const int h = visible ? -log->height() : log->height();
  log->setVisible(!visible);
  FDetailsHidden = false;  // lets the window change its own height
  ApplySizeLimits();
  resize(width(), height() + h);
  LayOutNow();
  FDetailsHidden = log->isHidden();
  ApplySizeLimits();
  if (!FDetailsHidden) KeepOnScreen();
  const int image = FDetailsHidden ? 1 : 0;
  FUi->actShowDetails->setData(image);
  FUi->actShowDetails->setIcon(ilMain.value(image));
}

void TfrmMain::KeepOnScreen() {
  QScreen* screen = this->screen();
  if (!screen || !isVisible()) return;
  const QRect free = screen->availableGeometry();
  const int frame = frameGeometry().height() - height();  // title bar and borders
  if (frameGeometry().height() > free.height()) resize(width(), std::max(minimumHeight(), free.height() - frame));
  const QRect now = frameGeometry();
  if (now.bottom() > free.bottom()) move(now.left(), std::max(free.top(), free.bottom() + 1 - now.height()));
}

void TfrmMain::ProcessMessages() { QCoreApplication::processEvents(); }

void TfrmMain::LogStarted() { FLogPane->Clear(); }

void TfrmMain::LogLine(const QString& line, TLogColor color) { FLogPane->Add(line, color); }

void TfrmMain::FlushLogPane() {
  if (FLogPane) FLogPane->Flush();
}
