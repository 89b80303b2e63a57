/*
 * Every prompt is recorded first and then answered from the front of the queue. Take matches the
 * kind of the next queued step. Message boxes return the queued result, dialogs run the queued
 * handler on the caller's request, and choosers return the queued path. Answers left over when the
 * object is destroyed fail the test.
 */
#include "TScriptedPrompts.h"

#include <gtest/gtest.h>

// An answer that was scripted but never asked for means the program skipped a prompt the test
// expected.
TScriptedPrompts::~TScriptedPrompts() {
  EXPECT_TRUE(FQueue.empty()) << FQueue.size() << " scripted answer(s) were never asked for";
}

TScriptedPrompts& TScriptedPrompts::Answer(int result, const QString& textPart) {
  FQueue.push_back(Step{"message", result, textPart, {}, {}});
  return *this;
}

TScriptedPrompts& TScriptedPrompts::AnswerPath(const QString& path) {
  FQueue.push_back(Step{"path", mrNone, {}, {}, path});
  return *this;
}

// The step is consumed even when it has the wrong kind, so one mismatch fails the test without
// shifting the answers that follow.
bool TScriptedPrompts::Take(const QString& kind, const QString& text, Step& step) {
  if (FQueue.empty()) {
    ADD_FAILURE() << "Unexpected " << kind.toStdString() << ": " << text.toStdString();
    return false;
  }
  step = FQueue.front();
  FQueue.pop_front();
  if (step.Kind != kind) {
    ADD_FAILURE() << "Expected a " << step.Kind.toStdString() << " but the program showed a " << kind.toStdString()
                  << ": " << text.toStdString();
    return false;
  }
  // A text mismatch is reported, but the step still counts and its answer is used.
  if (!step.TextPart.isEmpty() && !text.contains(step.TextPart)) {
    ADD_FAILURE() << "Prompt \"" << text.toStdString() << "\" does not contain \"" << step.TextPart.toStdString()
                  << "\"";
  }
  return true;
}

int TScriptedPrompts::MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                                 const QString& caption) {
  FRecords.append({"message", text, type, buttons, defaultButton, caption});
  Step step;
  // With nothing usable queued, a box that offers Cancel answers mrCancel; any other box answers
  // mrNone.
  if (!Take("message", text, step)) return (buttons & mbCancel) ? mrCancel : mrNone;
  return step.Result;
}

// For dialogs the step's TextPart holds the expected dialog name rather than a fragment. A wrong
// dialog, or a step without a handler, answers mrCancel.
int TScriptedPrompts::AskDialog(const char* name, void* request) {
  const QString dialog = QString::fromLatin1(name);
  FRecords.append({"dialog", dialog, TMsgDlgType::mtCustom, 0, mbNone, {}});
  Step step;
  if (!Take("dialog", dialog, step)) return mrCancel;
  if (step.TextPart != dialog) {
    ADD_FAILURE() << "Expected the dialog " << step.TextPart.toStdString() << " but the program showed " << name;
    return mrCancel;
  }
  return step.Handler ? step.Handler(request) : mrCancel;
}

QString TScriptedPrompts::GetOpenFileName(const QString& title, const QString&, const QString&) {
  FRecords.append({"open-file", title, TMsgDlgType::mtCustom, 0, mbNone, {}});
  Step step;
  // On a failed match the chooser returns an empty path.
  return Take("path", title, step) ? step.Path : QString();
}

QString TScriptedPrompts::GetExistingDirectory(const QString& title, const QString&) {
  FRecords.append({"folder", title, TMsgDlgType::mtCustom, 0, mbNone, {}});
  Step step;
  return Take("path", title, step) ? step.Path : QString();
}

// Only message boxes count here; dialogs and choosers are left out.
QStringList TScriptedPrompts::Texts() const {
  QStringList out;
  for (const auto& r : FRecords)
    if (r.Kind == "message") out << r.Text;
  return out;
}
