/*
 * Gives tests access to the main window. The constructor hands TfrmMain a factory that builds a
 * TTestUpdater, which is what lets U() cast the controller back. Helpers find widgets by object
 * name, read the log pane and intercept the settings dialog.
 */
#include "TfrmMainTestAccess.h"

#include "TScriptedPrompts.h"

#include <QTextBlock>

TfrmMainTestAccess::TfrmMainTestAccess()
    : TfrmMain([](TUpdaterView& view) { return std::make_unique<TTestUpdater>(view); }, nullptr) {}

TScriptedPrompts& TfrmMainTestAccess::Script() {
  // The window takes ownership through SetPrompts, so the returned reference lives only as long as
  // the window keeps these prompts.
  auto prompts = std::make_unique<TScriptedPrompts>();
  TScriptedPrompts& ref = *prompts;
  SetPrompts(std::move(prompts));
  return ref;
}

void TfrmMainTestAccess::QuietSteps() {
  U().QuietSteps();
  OnShowSettingsDialog = [] { return false; };
}

QProgressBar* TfrmMainTestAccess::Bar(int n) const {
  // For example, n = 2 finds the progress bar named "pb2"; null when no such child exists.
  return Find<QProgressBar>(QStringLiteral("pb%1").arg(n).toLatin1());
}

QLabel* TfrmMainTestAccess::StageLabelOf(int n) const { return Find<QLabel>(QStringLiteral("ls%1").arg(n).toLatin1()); }

// Reading the pane as the person does a moment later: the waiting batch is shown first.
QStringList TfrmMainTestAccess::PaneLines() const {
  // Flushing changes the pane, hence the const_cast in a const reader.
  const_cast<TfrmMainTestAccess*>(this)->FlushLogPane();
  return ShownPaneLines();
}

QStringList TfrmMainTestAccess::ShownPaneLines() const {
  QStringList lines;
  // An empty document still has one block, so it is checked first to return no lines instead of
  // one empty line.
  if (LogPane()->document()->isEmpty()) return lines;
  for (QTextBlock b = LogPane()->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

QString TfrmMainTestAccess::ProgressDetail() const { return Find<QLabel>("lProgressDetail")->text(); }

QColor TfrmMainTestAccess::PaneLineColor(int line) const {
  const_cast<TfrmMainTestAccess*>(this)->FlushLogPane();
  QTextBlock block = LogPane()->document()->findBlockByNumber(line);
  auto it = block.begin();
  // Takes the colour of the line's first fragment; an empty or missing line gives an invalid
  // QColor.
  return it.atEnd() ? QColor() : it.fragment().charFormat().foreground().color();
}

bool TfrmMainTestAccess::ShowSettingsDialog() {
  ++SettingsDialogCalls;
  return OnShowSettingsDialog ? OnShowSettingsDialog() : TfrmMain::ShowSettingsDialog();
}
