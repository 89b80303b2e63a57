/*
 * Answers the program's dialogs and questions on a terminal or from preset choices. A message with
 * one button or none is only printed to standard error. Otherwise Answer takes the first button on
 * the preset side when an answer mode is set, asks on the terminal when interactive, and throws a
 * refusal in any other case. Any answer on the No side sets FDeclined, which verbs read to end
 * with failure. Every read of standard input waits in WaitForInput first, so a termination signal
 * abandons the question with EAbort.
 */
#include "cli/TConsolePrompts.h"

#include "Messages.h"
#include "libs/Finally.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TTerminationSignals.h"
#include "web/ServerAddresses.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

struct TButton {
  TMsgDlgBtn Button;
  const char* Name;
  TModalResult Result;
};

// In the order a default answer prefers them.
constexpr TButton kYesButtons[] = {{mbYes, "Yes", mrYes},       {mbOK, "OK", mrOk},
                                   {mbRetry, "Retry", mrRetry}, {mbYesToAll, "Yes to All", mrYesToAll},
                                   {mbAll, "All", mrAll},       {mbIgnore, "Ignore", mrIgnore}};
// This is also the order used after the Yes side when buttons are listed, so with No and No to All
// both offered, a typed "n" picks No.
constexpr TButton kNoButtons[] = {{mbNo, "No", mrNo},
                                  {mbCancel, "Cancel", mrCancel},
                                  {mbAbort, "Abort", mrAbort},
                                  {mbNoToAll, "No to All", mrNoToAll}};

// The title used when no caption is given. Custom messages have no standard title, so MessageDlg
// shows their text bare.
QString StandardCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Warning");
    case TMsgDlgType::mtError: return QStringLiteral("Error");
    case TMsgDlgType::mtInformation: return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom: break;
  }
  return QString();
}

// One line of text as a terminal shows it: line breaks of the program's texts become "\n".
QString Plain(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n'); }

void PrintError(const QString& text) {
  std::fputs((Plain(text) + QLatin1Char('\n')).toUtf8().constData(), stderr);
  std::fflush(stderr);
}

// Waits until standard input has something to read. A termination signal (Ctrl+C) ends the
// wait: the event loop hands it to the controller, and the question is abandoned.
void WaitForInput() {
  // Without a signal descriptor there is nothing to watch, and getline simply blocks.
  const int signalFd = TTerminationSignals::PendingDescriptor();
  if (signalFd < 0) return;
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Standard input is checked before the signal, so when both are ready the waiting line is read
    // first.
    if (ready < 0 || fds[0].revents != 0) return;  // input, its end or an error: getline tells which
    if (fds[1].revents != 0) {
      std::fputs("\n", stderr);
      QCoreApplication::processEvents();
      throw EAbort(Msg::CliQuestionInterrupted);
    }
  }
}

// One line from standard input; false at its end.
bool ReadLine(std::string& line) {
  WaitForInput();
  return static_cast<bool>(std::getline(std::cin, line));
}

// One line from standard input, trimmed; false at its end.
bool ReadAnswer(QString& answer) {
  std::string line;
  if (!ReadLine(line)) return false;
  answer = QString::fromStdString(line).trimmed();
  return true;
}

// The users list as a table with a header line, each column as wide as its widest cell.
QString UsersTable(const QList<TConnectedUser>& users) {
  QList<QStringList> rows{{Msg::ConnectedUsersColUser, Msg::ConnectedUsersColAddress, Msg::ConnectedUsersColPid,
                           Msg::ConnectedUsersColProcess}};
  for (const TConnectedUser& user : users) rows << QStringList{user.User, user.Address, user.Pid, user.Process};
  // Each column's width starts at zero and grows to its widest cell. Every column but the last is
  // padded two beyond that width, so a widest user name of 5 characters gives 7. Trailing blanks
  // are trimmed from each line.
  QList<int> widths(rows.first().size(), 0);
  for (const QStringList& row : rows)
    for (int i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], int(row[i].size()));
  QString text;
  for (const QStringList& row : rows) {
    QString line;
    for (int i = 0; i < row.size(); ++i) line += (i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i]);
    text += line.trimmed() + QLatin1Char('\n');
  }
  return text;
}

// Yes-side buttons come first, then No-side buttons, each in its table's order; this is the order
// offered on the terminal and matched against answers.
QList<TButton> Present(unsigned buttons) {
  QList<TButton> out;
  for (const TButton& b : kYesButtons)
    if (buttons & b.Button) out << b;
  for (const TButton& b : kNoButtons)
    if (buttons & b.Button) out << b;
  return out;
}

// Returns the first button of List that Buttons contains. A preset Yes answer to OK and Cancel
// therefore picks OK, and a preset No picks Cancel.
template <size_t N>
const TButton* FirstOf(const TButton (&list)[N], unsigned buttons) {
  for (const TButton& b : list)
    if (buttons & b.Button) return &b;
  return nullptr;
}

}  // namespace

int TConsolePrompts::MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                                const QString& caption) {
  const QList<TButton> present = Present(buttons);
  const QString title = caption.isEmpty() ? StandardCaption(type) : caption;
  const QString shown = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
  // With at most one button there is nothing to choose, so the text is printed and that button's
  // result is returned, or mrNone when there is no button.
  if (present.size() <= 1) {  // a message, not a question
    PrintError(shown);
    return present.isEmpty() ? mrNone : present.first().Result;
  }
  const int result = Answer(text, buttons, defaultButton, shown);
  // Once any question of the run is answered on the No side, Declined stays set.
  for (const TButton& b : kNoButtons)
    if (b.Result == result) FDeclined = true;
  return result;
}

int TConsolePrompts::Answer(const QString& text, unsigned buttons, TMsgDlgBtn defaultButton, const QString& shown) {
  // A preset mode comes before the terminal. When the mode has no button on its side, for example
  // No facing only Yes and OK, the question falls through to asking or refusing.
  const TButton* chosen = FMode == TAnswerMode::Yes  ? FirstOf(kYesButtons, buttons)
                          : FMode == TAnswerMode::No ? FirstOf(kNoButtons, buttons)
                                                     : nullptr;
  if (chosen) {
    PrintError(Format(Msg::CliQuestionAnsweredFmt, {shown, chosen->Name}));
    return chosen->Result;
  }
  if (FInteractive) return AskOnTerminal(shown, buttons, defaultButton);
  throw Refusal(text);
}

Exception TConsolePrompts::Refusal(const QString& text) const {
  return Exception(Format(FYesOnly ? Msg::CliQuestionRefusedYesFmt : Msg::CliQuestionRefusedFmt, {Plain(text)}));
}

int TConsolePrompts::AskOnTerminal(const QString& text, unsigned buttons, TMsgDlgBtn defaultButton) {
  const QList<TButton> present = Present(buttons);
  QStringList names;
  // The default button is shown in capitals, so OK and Cancel with Cancel as default read
  // "OK/CANCEL".
  for (const TButton& b : present) names << (b.Button == defaultButton ? QString(b.Name).toUpper() : QString(b.Name));
  for (;;) {
    std::fputs(Format(Msg::CliAnswerPromptFmt, {Plain(text), names.join(QLatin1Char('/'))}).toUtf8().constData(),
               stderr);
    std::fflush(stderr);
    QString answer;
    if (!ReadAnswer(answer)) throw Refusal(text);
    // The whole name or its first letter; an empty line takes the default.
    for (const TButton& b : present) {
      const QString name = b.Name;
      // An unrecognised answer matches nothing and the question is repeated; so does an empty line
      // when the default button is not offered. With All and Abort both offered, "a" picks All,
      // because Yes-side buttons come first.
      if (answer.isEmpty() ? b.Button == defaultButton
                           : name.compare(answer, Qt::CaseInsensitive) == 0 ||
                                 (answer.size() == 1 && name.startsWith(answer, Qt::CaseInsensitive)))
        return b.Result;
    }
  }
}

// Only the first call may use credentials given in advance: the preset login, or a remembered user
// the request already holds. A later call means the earlier login failed, so without a terminal it
// ends with a login refusal rather than the generic dialog refusal.
int TConsolePrompts::Ask(TLoginRequest& request) {
  const bool firstTry = !FLoginTried;
  FLoginTried = true;
  if (firstTry && FHasLogin) {
    request.User = FUser;
    request.Password = FPassword;
    return mrOk;
  }
  if (firstTry && request.Remember && !request.User.isEmpty()) return mrOk;
  if (!FInteractive) {
    if (!firstTry) throw Exception(Msg::CliLoginRefused);
    throw Exception(Format(Msg::CliDialogRefusedFmt, {Msg::LoginCaption}));
  }
  std::fputs(Format(Msg::CliUserPrompt, {request.ServerURL}).toUtf8().constData(), stderr);
  std::fflush(stderr);
  std::string user, password;
  if (!ReadLine(user)) return mrCancel;
  std::fputs(Msg::CliPasswordPrompt, stderr);
  std::fflush(stderr);
  // The password is not echoed.
  termios saved{};
  // Echo is turned off only when standard input has terminal settings; piped input is read as it
  // comes.
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  bool read = false;
  Finally([&] { read = ReadLine(password); },
          [&] {
            if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
          });
  std::fputs("\n", stderr);
  // End of input at either prompt cancels the login, so empty credentials are never sent.
  if (!read) return mrCancel;
  request.User = QString::fromStdString(user).trimmed();
  request.Password = QString::fromStdString(password);
  return mrOk;
}

// There is nothing to choose on a terminal, so the required version and the download page are
// printed and the request is accepted.
int TConsolePrompts::Ask(TUpdateRequiredRequest& request) {
  PrintError(
      Format(Msg::NewVersionTextFmt, {Msg::ProductName, request.RequiredVersion, Msg::UpdaterName, Msg::UpdaterName}));
  PrintError(DownloadPageAddress(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
  return mrOk;
}

QString TConsolePrompts::GetOpenFileName(const QString& title, const QString&, const QString&) {
  throw Exception(Format(Msg::CliDialogRefusedFmt, {title}));
}

QString TConsolePrompts::GetExistingDirectory(const QString& title, const QString&) {
  throw Exception(Format(Msg::CliDialogRefusedFmt, {title}));
}

int TConsolePrompts::Ask(TSelectFileRequest& request) {
  if (!FFileName.isEmpty()) {
    request.FileName = FFileName;
    return mrOk;
  }
  if (!FInteractive) throw Exception(Format(Msg::CliFileRefusedFmt, {request.Caption, request.FileName}));
  std::fputs(Format(Msg::CliAnswerPromptFmt, {request.Caption + QLatin1Char('\n') + request.Prompt, request.FileName})
                 .toUtf8()
                 .constData(),
             stderr);
  std::fflush(stderr);
  QString answer;
  // End of input refuses the file rather than taking the proposed name.
  if (!ReadAnswer(answer)) throw Exception(Format(Msg::CliFileRefusedFmt, {request.Caption, request.FileName}));
  if (!answer.isEmpty()) request.FileName = answer;  // an empty line takes the proposal
  return mrOk;
}

int TConsolePrompts::Ask(TConnectedUsersRequest& request) {
  std::fputs(UsersTable(request.Users).toUtf8().constData(), stdout);
  std::fflush(stdout);
  return mrOk;
}

int TConsolePrompts::Ask(TNewPackageNumberRequest& request) {
  // A number of zero or below means no new number was given, so the dialog cannot be answered.
  if (FNewPackageNumber <= 0) throw Exception(Format(Msg::CliDialogRefusedFmt, {Msg::NewNumberCaption}));
  const QString question =
      Format(Msg::CliResetPackageConfirmFmt, {Msg::NewNumberWarning, request.Number, FNewPackageNumber});
  // The question goes through MessageDlg, so a preset mode answers it, a Cancel marks the run as
  // declined, and Cancel is the default on the terminal.
  const int result = MessageDlg(question, TMsgDlgType::mtWarning, mbOK | mbCancel, mbCancel, Msg::NewNumberCaption);
  if (result != mrOk) return mrCancel;
  request.Number = FNewPackageNumber;
  return mrOk;
}

int TConsolePrompts::Ask(TSettingsRequest&) {
  // The terminal edits the settings with "hvupdate config set".
  throw Exception(Format(Msg::CliDialogRefusedFmt, {TSettingsRequest::Name}));
}
