#pragma once
#include "libs/TPrompts.h"
#include "platform/Exception.h"

#include <QString>

// How questions are answered on the command line.
enum class TAnswerMode { Ask, Yes, No };

// Questions on a terminal: a box with one button is printed and answered; a question with a
// choice takes --yes or --no, or asks on the terminal when standard input is one. Without
// any of them it is refused with an error, so a run without a terminal never waits. The
// backup file comes from --file, else from the terminal; the users list is printed as a table.
class TConsolePrompts : public TPrompts {
public:
  TConsolePrompts(TAnswerMode mode, bool interactive) : FMode(mode), FInteractive(interactive) {}

  int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                 const QString& caption = QString()) override;
  int Ask(TLoginRequest& request) override;
  int Ask(TUpdateRequiredRequest& request) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetExistingDirectory(const QString& title, const QString& folder) override;
  int Ask(TSelectFileRequest& request) override;
  int Ask(TConnectedUsersRequest& request) override;
  // The new package number: the one given (SetNewPackageNumber), confirmed with --yes or on the
  // terminal, where an empty line cancels as Enter does in the window's dialog.
  int Ask(TNewPackageNumberRequest& request) override;
  void SetNewPackageNumber(int number) { FNewPackageNumber = number; }
  int Ask(TSettingsRequest& request) override;

  // The answer to the backup-file dialog (--file); empty: ask on a terminal or refuse.
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  // The verb has --yes but no --no: a refusal names only --yes.
  void SetYesOnly(bool value) { FYesOnly = value; }
  // A question was answered with No or Cancel (the operation then ends as the person chose).
  bool Declined() const { return FDeclined; }
  // The web login's answer: these credentials first, else the remembered ones, else the
  // terminal; the same credentials are never sent twice.
  void SetLogin(const QString& user, const QString& password) {
    FUser = user;
    FPassword = password;
    FHasLogin = true;
  }

private:
  int AskOnTerminal(const QString& text, unsigned buttons, TMsgDlgBtn defaultButton);
  Exception Refusal(const QString& text) const;
  int Answer(const QString& text, unsigned buttons, TMsgDlgBtn defaultButton, const QString& shown);

  TAnswerMode FMode;
  bool FInteractive;
  bool FYesOnly = false;
  bool FDeclined = false;
  QString FFileName;
  QString FUser, FPassword;
  bool FHasLogin = false;
  bool FLoginTried = false;
  int FNewPackageNumber = 0;
};
