#pragma once
#include "libs/TPrompts.h"

#include <QString>

// How questions are answered on the command line.
enum class TAnswerMode { Ask, Yes, No };

// Questions on a terminal: a box with one button is printed and answered; a question with a
// choice takes --yes or --no, or asks on the terminal when standard input is one. Without
// any of them it is refused with an error, so a run without a terminal never waits.
class TConsolePrompts : public TPrompts {
public:
  TConsolePrompts(TAnswerMode mode, bool interactive) : FMode(mode), FInteractive(interactive) {}

  int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                 const QString& caption = QString()) override;
  int Ask(TLoginRequest& request) override;
  int Ask(TUpdateRequiredRequest& request) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetExistingDirectory(const QString& title, const QString& folder) override;
  // The web login's answer: these credentials first, else the remembered ones, else the
  // terminal; the same credentials are never sent twice.
  void SetLogin(const QString& user, const QString& password) {
    FUser = user;
    FPassword = password;
    FHasLogin = true;
  }

private:
  int AskOnTerminal(const QString& text, unsigned buttons, TMsgDlgBtn defaultButton);

  TAnswerMode FMode;
  bool FInteractive;
  QString FUser, FPassword;
  bool FHasLogin = false;
  bool FLoginTried = false;
};
