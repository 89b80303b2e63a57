#include "web/WebLogin.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "web/ServerAddresses.h"
#include "web/ServerAnswers.h"

namespace {

constexpr const char* kLoginFileName = "WebLogin.conf";
const QString kSection = QStringLiteral("authentification");

// Fills the request from the remembered login; a missing or unreadable file leaves it empty.
void Prefill(TXMLConfig& xmlLogin, TLoginRequest& request) {
  try {
    xmlLogin.Load(false);
    request.Remember = xmlLogin.ReadBool(kSection, QStringLiteral("save"), false);
    if (request.Remember) {
      request.User = xmlLogin.ReadString(kSection, QStringLiteral("user"), QString());
      request.Password = ScramblePasswordText(xmlLogin.ReadString(kSection, QStringLiteral("password"), QString()));
    }
  } catch (const std::exception&) {
    // No remembered login (or an unreadable one): the dialog starts empty.
  }
}

// Rewrites the remembered login: the typed values when remembering is on, else empty ones.
void Remember(TXMLConfig& xml, const TLoginRequest& request) {
  try {
    const bool remember = request.Remember;
    xml.BeginWrite();
    try {
      xml.WriteString(kSection, QStringLiteral("user"), remember ? request.User : QString());
      xml.WriteString(kSection, QStringLiteral("password"),
                      remember ? ScramblePasswordText(request.Password) : QString());
      xml.WriteBool(kSection, QStringLiteral("save"), remember);
      xml.Save(false);
    } catch (...) {
      xml.EndWrite();
      throw;
    }
    xml.EndWrite();
  } catch (const std::exception&) {
    // Remembering is a convenience: the login goes on without it.
  }
}

}  // namespace

QString LoginFileName() { return GetUpdaterDataFolder() + QLatin1String(kLoginFileName); }

int WebLogin(const QString& serverURL, TPrompts& prompts) {
  TXMLConfig xmlLogin;  // the remembered login
  xmlLogin.SetFileName(LoginFileName());
  xmlLogin.SetOwnerOnly(true);  // it holds a password
  TLoginRequest request;
  request.ServerURL = serverURL;
  Prefill(xmlLogin, request);
  int result = 0;
  do {
    if (prompts.Ask(request) != mrOk) return 0;
    Remember(xmlLogin, request);
    TXMLConfig xmlUser;  // the server's answer
    xmlUser.SetFileName(LoginAddress(serverURL, request.User, request.Password));
    bool answered = true;
    try {
      xmlUser.Load(false);
    } catch (const std::exception&) {
      answered = false;
      if (prompts.MessageDlg(Format(Msg::ConnectRetryFmt, {serverURL}), TMsgDlgType::mtError, mbAbort | mbRetry,
                             mbRetry) != mrRetry)
        throw Exception(Format(Msg::ConnectErrorFmt, {serverURL}));
    }
    result = 0;
    const QString section = QStringLiteral("configuration");
    if (answered && xmlUser.ReadInteger(section, QStringLiteral("level"), 0) >= 2)
      result = ReadRequiredInteger(xmlUser, section, QStringLiteral("user"));
  } while (result < 1);
  return result;
}
