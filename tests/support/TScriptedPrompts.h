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
  // The next dialog must be a TRequest; Handler sees what it shows, fills in the answer and
  // returns the result (mrOk, mrCancel).
  template <class TRequest>
  TScriptedPrompts& AnswerDialog(std::function<int(TRequest&)> handler) {
    FQueue.push_back(Step{"dialog",
                          mrNone,
                          QString::fromLatin1(TRequest::Name),
                          [handler](void* request) { return handler(*static_cast<TRequest*>(request)); },
                          {}});
    return *this;
  }
  // The next file or folder chooser returns Path.
  TScriptedPrompts& AnswerPath(const QString& path);

  int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                 const QString& caption = QString()) override;
  int Ask(TLoginRequest& request) override { return AskDialog(TLoginRequest::Name, &request); }
  int Ask(TUpdateRequiredRequest& request) override { return AskDialog(TUpdateRequiredRequest::Name, &request); }
  int Ask(TSelectFileRequest& request) override { return AskDialog(TSelectFileRequest::Name, &request); }
  int Ask(TConnectedUsersRequest& request) override { return AskDialog(TConnectedUsersRequest::Name, &request); }
  int Ask(TNewPackageNumberRequest& request) override { return AskDialog(TNewPackageNumberRequest::Name, &request); }
  int Ask(TSettingsRequest& request) override { return AskDialog(TSettingsRequest::Name, &request); }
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
    std::function<int(void*)> Handler;
    QString Path;
  };
  bool Take(const QString& kind, const QString& text, Step& step);
  int AskDialog(const char* name, void* request);
  std::deque<Step> FQueue;
  QList<TPromptRecord> FRecords;
};
