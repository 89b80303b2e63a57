#pragma once
#include "libs/TPrompts.h"

#include <QList>
#include <deque>
#include <functional>

// One prompt the program showed, as the user would have seen it.
struct TPromptRecord {
  QString Kind;  // "message", "dialog", "open-file", "folder"
  QString Text;  // message text, dialog name or chooser title
  TMsgDlgType Type = TMsgDlgType::mtCustom;
  unsigned Buttons = 0;
  TMsgDlgBtn DefaultButton = mbNone;
  QString Caption;
};

// Answers prompts from a queue, in order. A prompt with nothing queued, or of another kind
// than the next answer expects, fails the running test.
class TScriptedPrompts : public TPrompts {
public:
  ~TScriptedPrompts() override;
  // The next message box is answered with Result; when TextPart is given, the box's text must contain it.
  TScriptedPrompts& Answer(int result, const QString& textPart = QString());
  // The next modal dialog called Name is handled by Handler (fill its fields, return the result).
  TScriptedPrompts& AnswerDialog(const QString& name, std::function<int(QDialog&)> handler);
  // The next file or folder chooser returns Path.
  TScriptedPrompts& AnswerPath(const QString& path);

  int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                 const QString& caption = QString()) override;
  int ExecDialog(QDialog& dialog, const QString& name) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetExistingDirectory(const QString& title, const QString& folder) override;

  const QList<TPromptRecord>& Records() const { return FRecords; }
  // Texts of the message boxes shown, in order.
  QStringList Texts() const;
  size_t Pending() const { return FQueue.size(); }

private:
  struct Step {
    QString Kind;
    int Result = mrNone;
    QString TextPart;
    std::function<int(QDialog&)> Handler;
    QString Path;
  };
  bool Take(const QString& kind, const QString& text, Step& step);
  std::deque<Step> FQueue;
  QList<TPromptRecord> FRecords;
};
