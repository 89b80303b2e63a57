// The web login through scripted prompts against the test update server.
#include "ScopedEnv.h"
#include "TRecordingView.h"
#include "TScriptedPrompts.h"
#include "TTestCertificate.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "config/DataFolders.h"
#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// What the login dialog showed and what the user does in it.
struct TLoginStep {
  QString User, Password;
  bool Remember = false;
  // mrOk by default, so a step accepts the dialog unless it says otherwise.
  int Result = mrOk;
};
// What the dialog held when it opened; Expect fills it in when given a pointer.
struct TSeen {
  QString User, Password;
  bool Remember = false;
};

class WebLoginTest : public ::testing::Test {
protected:
  // The data folder is made before any login so the remembered-login file can be written. The
  // admin account answers with account number 4711.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(GetUpdaterDataFolder()));
    FServer.AddAccount({"admin", "secret", QString("2"), QString("4711")});
    FServer.Start();
    FUpdater = std::make_unique<TRecordedUpdater>();
    // FPrompts points into FUpdater, so it is valid only as long as FUpdater lives.
    FPrompts = &FUpdater->Script();
  }
  // Queues one showing of the dialog: records what it showed, then acts as Step says.
  void Expect(const TLoginStep& step, TSeen* seen = nullptr) {
    // Queued answers are used in order, one per showing. A test therefore queues one Expect for
    // each time the dialog should appear, and seen must still exist when that showing happens.
    FPrompts->AnswerDialog<TLoginRequest>([step, seen](TLoginRequest& request) {
      if (seen) *seen = {request.User, request.Password, request.Remember};
      request.User = step.User;
      request.Password = step.Password;
      request.Remember = step.Remember;
      return step.Result;
    });
  }
  // Returns the account number the server gave, or 0 when the dialog is cancelled.
  int Login() { return FUpdater->WebLogin(FServer.BaseURL()); }
  QString LoginFile() const { return GetUpdaterDataFolder() + "WebLogin.conf"; }
  // A key of the remembered login; an empty element reads as "".
  QString Stored(const QString& key) const {
    TXMLConfig xml;
    EXPECT_TRUE(xml.LoadFrom(LoginFile(), false));
    // The element is checked first, so a missing key fails here instead of passing as the empty
    // default.
    EXPECT_TRUE(xml.XML().contains("<" + key)) << key.toStdString() << " is missing";
    return xml.ReadString("authentification", key, QString());
  }

  // Members are destroyed in reverse order: the updater, then the server, then the temporary
  // environment.
  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
  std::unique_ptr<TRecordedUpdater> FUpdater;
  TScriptedPrompts* FPrompts = nullptr;
};

}  // namespace

TEST_F(WebLoginTest, CancelledLoginAsksNothingAndWritesNothing) {
  // The dialog is cancelled although values are filled in, so Login gives 0, sends no request and
  // writes no login file.
  Expect({"admin", "secret", true, mrCancel});
  EXPECT_EQ(Login(), 0);
  EXPECT_TRUE(FServer.Requests().isEmpty());
  EXPECT_FALSE(QFile::exists(LoginFile())) << "a cancelled dialog writes nothing";
}

TEST_F(WebLoginTest, FirstUseStartsEmptyAndLeavesNothingRemembered) {
  // Seen starts with values the dialog must overwrite, so an empty first dialog is really
  // observed.
  TSeen seen{"x", "x", true};
  Expect({"admin", "secret", false}, &seen);
  EXPECT_EQ(Login(), 4711);
  EXPECT_EQ(seen.User, "");
  EXPECT_EQ(seen.Password, "");
  EXPECT_FALSE(seen.Remember);
  EXPECT_EQ(Stored("user"), "");
  EXPECT_EQ(Stored("password"), "");
  EXPECT_EQ(Stored("save"), "FALSE");
  // The User bits are masked out; only owner read and write may remain, with no group or other
  // bits.
  EXPECT_EQ(QFile(LoginFile()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner)
      << "the file is the owner's only";
}

TEST_F(WebLoginTest, RememberedLoginPrefillsTheNextDialogAndIsStoredScrambled) {
  // The first login stores the user in plain text and the password scrambled.
  Expect({"admin", "secret", true});
  EXPECT_EQ(Login(), 4711);
  EXPECT_EQ(Stored("user"), "admin");
  EXPECT_NE(Stored("password"), "secret");
  EXPECT_EQ(Stored("password"), ScramblePasswordText("secret"));
  EXPECT_EQ(Stored("save"), "TRUE");

  TSeen seen;
  Expect({"admin", "secret", false}, &seen);  // unchecking forgets them
  EXPECT_EQ(Login(), 4711);
  // The second dialog opens prefilled, with the password unscrambled and Remember checked.
  EXPECT_EQ(seen.User, "admin");
  EXPECT_EQ(seen.Password, "secret");
  EXPECT_TRUE(seen.Remember);
  // Unchecking Remember clears both stored values, while the login itself still succeeds.
  EXPECT_EQ(Stored("user"), "");
  EXPECT_EQ(Stored("password"), "");

  Expect({"", "", false, mrCancel}, &seen);
  EXPECT_EQ(Login(), 0);
  // The third dialog opens empty and unchecked.
  EXPECT_EQ(seen.User, "");
  EXPECT_FALSE(seen.Remember);
}

TEST_F(WebLoginTest, RememberedPasswordWithAnOUmlautComesBackWhole) {
  // "Ö" scrambles to the byte 0: the file must keep what follows it.
  const QString password = QString::fromUtf8("Ölwechsel-Öse");
  FServer.AddAccount({"oil", password.toUtf8(), QString("2"), QString("815")});
  Expect({"oil", password, true});
  EXPECT_EQ(Login(), 815);
  // Applying ScramblePasswordText to the stored text gives back the whole password.
  EXPECT_EQ(ScramblePasswordText(Stored("password")), password);

  TSeen seen;
  Expect({"oil", password, true}, &seen);
  EXPECT_EQ(Login(), 815);
  EXPECT_EQ(seen.Password, password);
}

TEST_F(WebLoginTest, RefusedLoginShowsTheDialogAgainWithTheValuesLeft) {
  // reader (third value 1), nobody (account number 0) and admin with a wrong password are all
  // refused. Each refusal reopens the dialog with the values just entered.
  FServer.AddAccount({"reader", "pw", QString("1"), QString("12")});
  FServer.AddAccount({"nobody", "pw", QString("2"), QString("0")});
  TSeen second, third;
  Expect({"reader", "pw"});
  Expect({"nobody", "pw"}, &second);
  Expect({"admin", "wrong"}, &third);
  Expect({"", "", false, mrCancel});
  EXPECT_EQ(Login(), 0);
  EXPECT_EQ(second.User, "reader");
  EXPECT_EQ(second.Password, "pw");
  EXPECT_EQ(third.User, "nobody");
  EXPECT_TRUE(FPrompts->Texts().isEmpty()) << "a refusal shows no message";
  // The final cancel sends nothing, so the three refusals make exactly three requests.
  EXPECT_EQ(FServer.RequestsTo("/authuser.aspx").size(), 3);
}

TEST_F(WebLoginTest, AcceptedLoginWithoutAUsableAccountNumberFails) {
  // One answer carries no account number and one carries a non-integer; each fails with the read
  // error instead of returning 0.
  FServer.AddAccount({"noid", "pw", QString("2"), std::nullopt});
  FServer.AddAccount({"textid", "pw", QString("3"), QString("abc")});
  Expect({"noid", "pw"});
  try {
    Login();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The update server's answer has no value for configuration/user");
  }
  Expect({"textid", "pw"});
  try {
    Login();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
}

TEST_F(WebLoginTest, RetryAfterAConnectionErrorAsksAgainAbortEndsTheRun) {
  const QString box = "Error connecting to " + FServer.BaseURL() + ". Check connection and try again.";
  // Only the first login request gets status 503; the next one is answered normally.
  FServer.SetFault("/authuser.aspx", [] {
    TFault f = TFault::HttpStatus(503);
    f.Times = 1;
    return f;
  }());
  TSeen seen;
  Expect({"admin", "secret"});
  // Retry on the error box reopens the login dialog, which is the second queued Expect.
  FPrompts->Answer(mrRetry, box);
  Expect({"admin", "secret"}, &seen);
  EXPECT_EQ(Login(), 4711);
  EXPECT_EQ(seen.User, "admin");
  // The records are the first dialog, the error box with Abort and Retry, and the second dialog.
  ASSERT_EQ(FPrompts->Records().size(), 3);
  EXPECT_EQ(FPrompts->Records()[1].Text, box);
  EXPECT_EQ(FPrompts->Records()[1].Type, TMsgDlgType::mtError);
  EXPECT_EQ(FPrompts->Records()[1].Buttons, unsigned(mbAbort | mbRetry));

  // Nothing listens at all: Abort ends with the short error.
  FServer.Stop();
  Expect({"admin", "secret"});
  // Abort ends the login by throwing the short form of the box's text.
  FPrompts->Answer(mrAbort, box);
  try {
    Login();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error connecting to " + FServer.BaseURL());
  }
}

TEST_F(WebLoginTest, CredentialsWithReservedCharactersArriveIntact) {
  // The user has a leading blank, UTF-8 ü and &. The password has &, =, +, a literal %20 and a
  // trailing blank. The server must receive both unchanged.
  const QByteArray user = " dr. M\xc3\xbcller & Co", password = "p&ss = w+rd%20 ";
  FServer.AddAccount({user, password, QString("2"), QString("99")});
  Expect({QString::fromUtf8(user), QString::fromUtf8(password), true});
  EXPECT_EQ(Login(), 99);
  const auto requests = FServer.RequestsTo("/authuser.aspx");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].Param("u"), user);
  EXPECT_EQ(requests[0].Param("p"), password);
  // Exactly u and p arrive, so no reserved character split off another parameter.
  EXPECT_EQ(requests[0].Params.size(), 2);
  // and the remembered ones come back the same
  TSeen seen;
  Expect({"", "", false, mrCancel}, &seen);
  Login();
  EXPECT_EQ(seen.User, QString::fromUtf8(user));
  EXPECT_EQ(seen.Password, QString::fromUtf8(password));
}

// Login reads FServer.BaseURL() at call time, which is after the restart with TLS.
TEST_F(WebLoginTest, HttpsLoginWithATrustedAuthority) {
  const TTestCertificate certificate = TTestCertificate::Create(FEnv.File("tls"));
  FServer.Stop();
  FServer.StartTls(certificate.CertFile, certificate.KeyFile);
  const TScopedEnv trust("SSL_CERT_FILE", certificate.CertFile.toUtf8());
  Expect({"admin", "secret"});
  EXPECT_EQ(Login(), 4711);
}
