/*
 * Keeps in public fields what the window would display, with the same limits a progress bar and
 * the stage bars would apply. Stage values stay between zero and their maximum, maxima stay at
 * least 1, and a progress update can run a test's callback.
 */
#include "TRecordingView.h"

#include <QCoreApplication>

TRecordingView::TRecordingView() : FPrompts(std::make_unique<TScriptedPrompts>()) {}

QStringList TRecordingView::PaneLines() const {
  QStringList out;
  for (const TLine& line : Lines) out << line.Text;
  return out;
}

TScriptedPrompts& TRecordingView::Script() {
  FPrompts = std::make_unique<TScriptedPrompts>();
  return *FPrompts;
}

// Stages above 4 or below 0 are ignored. SetStage(2) zeroes stages 2 to 4 and makes 2 current.
// SetStage(0) zeroes stages 1 to 4 but leaves the current stage as it was.
void TRecordingView::SetStage(int n) {
  if (n < 0 || n > 4) return;
  for (int i = std::max(n, 1); i <= 4; ++i) StageValue[i] = 0;
  if (n > 0) CurrentStage = n;
}

void TRecordingView::StepStage() {
  if (CurrentStage > 0) StageValue[CurrentStage] = std::min(StageValue[CurrentStage] + 1, StageMax[CurrentStage]);
}

void TRecordingView::CompleteStage() {
  if (CurrentStage > 0) StageValue[CurrentStage] = StageMax[CurrentStage];
}

void TRecordingView::SetStageMax(int n, int max) {
  // A maximum below 1 becomes 1, so StepStage and CompleteStage always have a positive bound.
  if (n >= 1 && n <= 4) StageMax[n] = std::max(max, 1);
}

// The text is always taken. The bar fields change only when showBar is set. A max of 0 or less
// keeps the previous ProgressMax, and the position is clamped to it: position 150 with max 0 and
// ProgressMax 100 gives 100. OnProgress runs after every call, with or without a bar.
void TRecordingView::ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) {
  ProgressText = text;
  if (showBar) {
    ProgressVisible = true;
    if (max > 0) ProgressMax = max;
    ProgressPosition = std::clamp(position, 0, ProgressMax);
    ProgressCaption = caption.isEmpty() ? QStringLiteral("Progress") : caption;
  }
  if (OnProgress) OnProgress();
}

void TRecordingView::HideProgress() {
  ProgressVisible = false;
  ProgressText.clear();
}

void TRecordingView::ProcessMessages() { QCoreApplication::processEvents(); }
