// The login to the maker's web site before an update run downloads anything.
#include "app/ufrmMain.h"

#include "Messages.h"
#include "libs/AESCryptographic.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "web/ServerAddresses.h"
#include "web/ServerAnswers.h"
#include "web/ufrmLogin.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Prefill and Remember share this section, and the keys user, password and save live under it.
const QString kSection = QStringLiteral("authentification");

// Fills the dialog from the remembered login; a missing or unreadable file leaves it empty.
void Prefill(TfrmLogin& dialog) {
  try {
    // If the file is missing or unreadable, the exception jumps to the empty catch below, and the
    // dialog keeps its defaults.
    dialog.xmlLogin.Load(false);
    const bool remember = dialog.xmlLogin.ReadBool(kSection, QStringLiteral("save"), false);
    dialog.cbRemember()->setChecked(remember);
    if (remember) {
      dialog.eUser()->setText(dialog.xmlLogin.ReadString(kSection, QStringLiteral("user"), QString()));
      // ScramblePasswordText is its own inverse (see its test), so this same call decodes the
      // stored text that Remember encoded.
      dialog.ePass()->setText(
          ScramblePasswordText(dialog.xmlLogin.ReadString(kSection, QStringLiteral("password"), QString())));
    }
  } catch (const std::exception&) {
  }
}

// Rewrites the remembered login: the typed values when remembering is on, else empty ones.
void Remember(TfrmLogin& dialog) {
  try {
    const bool remember = dialog.cbRemember()->isChecked();
    TXMLConfig& xml = dialog.xmlLogin;
    xml.BeginWrite();
    // The inner catch makes sure every BeginWrite is matched by EndWrite even when a write or Save
    // fails; it then rethrows to the outer catch, which drops the error.
    try {
      xml.WriteString(kSection, QStringLiteral("user"), remember ? dialog.eUser()->text() : QString());
      xml.WriteString(kSection, QStringLiteral("password"),
                      remember ? ScramblePasswordText(dialog.ePass()->text()) : QString());
      xml.WriteBool(kSection, QStringLiteral("save"), remember);
      xml.Save(false);
    } catch (...) {
      xml.EndWrite();
      throw;
    }
    xml.EndWrite();
  } catch (const std::exception&) {
  }
}

}  // namespace

// Loops until the server grants a user number of 1 or more. Each pass shows the dialog and stores
// the login, then asks the server. Cancel returns 0, and aborting after a failed connection
// throws.
int TfrmMain::WebLogin(const QString& serverURL) {
  TfrmLogin dialog;  // no owner: centred on the screen
  Prefill(dialog);
  int result = 0;
  do {
    if (Prompts().ExecDialog(dialog, QStringLiteral("TfrmLogin")) != mrOk) return 0;
    // The typed login is stored before the server is asked, so it is remembered even if the server
    // rejects it.
    Remember(dialog);
    // The login address built from the URL, user and password becomes xmlUser's file name, so the
    // Load below reads the server's answer from it.
    dialog.xmlUser.SetFileName(LoginAddress(serverURL, dialog.eUser()->text(), dialog.ePass()->text()));
    bool answered = true;
    try {
      dialog.xmlUser.Load(false);
    } catch (const std::exception&) {
      answered = false;
      // Retry leaves result at 0 and shows the dialog again. Abort, or any other answer, ends
      // WebLogin with the connection error.
      if (Prompts().MessageDlg(Format(Msg::ConnectRetryFmt, {serverURL}), TMsgDlgType::mtError, mbAbort | mbRetry,
                               mbRetry) != mrRetry)
        throw Exception(Format(Msg::ConnectErrorFmt, {serverURL}));
    }
    // This resets the result on every pass, so a value from an earlier pass cannot end the loop.
    result = 0;
    const QString section = QStringLiteral("configuration");
    // A missing level reads as 0. A level below 2, or a failed load, keeps result at 0, and the
    // dialog opens again.
    if (answered && dialog.xmlUser.ReadInteger(section, QStringLiteral("level"), 0) >= 2)
      result = ReadRequiredInteger(dialog.xmlUser, section, QStringLiteral("user"));
  } while (result < 1);
  return result;
}
