#pragma once
#include "libs/PromptRequests.h"

#include <QString>
#include <QStringList>
#include <functional>

// Kinds of message box, as the program names them.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message box; combine with "|".
enum TMsgDlgBtn : unsigned {
  mbNone = 0,
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9,
};

// What a box or dialog answered.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// Every message box, modal dialog and file dialog an operation opens goes through this
// interface, without widget types: each dialog is a typed request (PromptRequests.h).
// The window has the Qt implementation, the command line a terminal one, tests a scripted one.
class TPrompts {
public:
  virtual ~TPrompts() = default;

  // A modal message box; returns the TModalResult of the pressed button.
  // An empty caption gives the kind's standard caption ("Error", "Warning", ...).
  virtual int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                         const QString& caption = QString()) = 0;

  // The typed dialogs; each returns mrOk when answered (the request then holds the answer),
  // else mrCancel.
  virtual int Ask(TLoginRequest& request) = 0;
  virtual int Ask(TUpdateRequiredRequest& request) = 0;
  // A view without these dialogs refuses them (the operation then ends as cancelled).
  virtual int Ask(TSelectFileRequest&) { return mrCancel; }
  virtual int Ask(TConnectedUsersRequest&) { return mrCancel; }
  virtual int Ask(TNewPackageNumberRequest&) { return mrCancel; }
  virtual int Ask(TSettingsRequest&) { return mrCancel; }

  // File and folder choosers; an empty result means cancelled.
  virtual QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) = 0;
  virtual QString GetExistingDirectory(const QString& title, const QString& folder) = 0;

  // The application's default error handler: an error box with the message.
  void ShowErrorBox(const QString& message) { MessageDlg(message, TMsgDlgType::mtError, mbOK, mbOK); }
};

// Runs an action, timer or event handler body; any exception but EAbort ends up in the error box.
void RunGuarded(TPrompts& prompts, const std::function<void()>& body);
