// The update check against the test update server, through the controller.
#include "ScopedEnv.h"
#include "TRecordingView.h"
#include "TScriptedPrompts.h"
#include "TTestCertificate.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "config/DataFolders.h"
#include "platform/Exception.h"
#include "web/TNewVersionException.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Pane line colours checked below: red for errors and offers, green for a written reset marker,
// black for "no update".
constexpr TLogColor kRed = TLogColor::clRed;
constexpr TLogColor kGreen = TLogColor::clGreen;
constexpr TLogColor kBlack = TLogColor::clBlack;

class UpdateCheckTest : public ::testing::Test {
protected:
  // Settings and marker files are written to the updater data folder, so it must exist before each
  // test.
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(GetUpdaterDataFolder())); }
  // A controller that asks FServer, with installed package 5 and metadata 2.14.
  std::unique_ptr<TRecordedUpdater> Checker() {
    // The server starts only when it is not running yet, so a test that calls StartTls first keeps
    // its TLS server.
    if (!FServer.IsRunning()) FServer.Start();
    auto w = std::make_unique<TRecordedUpdater>();
    w->Script();
    w->ServerURL() = FServer.BaseURL();
    // Tests count requests to "/hvrelease.aspx", which matches this address.
    w->CheckURL() = FServer.BaseURL() + "hvrelease.aspx";
    // Answers are compared with these installed numbers: package 5 and metadata 2.14.
    w->PackageNumber() = 5;
    w->MetadataMajor() = 2;
    w->MetadataMinor() = 14;
    return w;
  }
  TScriptedPrompts& Prompts(TRecordedUpdater& w) { return w.Scripted(); }
  // By default the answer matches the installed state: current "5" equals package 5, and "2.014"
  // reads as metadata 2.14, so no offer is made.
  static TCheckAnswer Answer(const QString& exever, const QString& current = "5", const QString& metadata = "2.014") {
    TCheckAnswer a;
    a.ExeVer = exever;
    a.CurrentVer3 = current;
    a.MetadataVer3 = metadata;
    return a;
  }
  // The index of the pane line that reads Text after its time, -1 when there is none.
  static int LineOf(TRecordedUpdater& w, const QString& text) {
    // Each pane line starts with its time, so the match is on the suffix after a space.
    const QStringList lines = w.PaneLines();
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].endsWith(" " + text)) return i;
    return -1;
  }
  QString MarkerPath() const { return GetUpdaterDataFolder() + "WebUpdate.reset"; }
  void MakeSettingsFile() {
    QFile f(GetUpdaterDataFolder() + "WebUpdate.conf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The mere presence of this file is what lets an outdated check write the reset marker.
    f.write("<?xml version=\"1.0\"?>\r\n<configuration/>\r\n");
  }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
};

// What the "Update required" dialog was asked to show.
struct TShownDialog {
  bool Shown = false;
  double Version = 0;
};

// The lambda holds Shown by reference, so the TShownDialog must outlive the check that calls it.
// It answers OK.
std::function<int(TUpdateRequiredRequest&)> Capture(TShownDialog& shown) {
  return [&shown](TUpdateRequiredRequest& request) {
    shown.Shown = true;
    shown.Version = request.RequiredVersion;
    return int(mrOk);
  };
}

// Accepts the dialog without recording anything, for tests that only need the check to close.
std::function<int(TUpdateRequiredRequest&)> Confirm() {
  return [](TUpdateRequiredRequest&) { return int(mrOk); };
}

}  // namespace

TEST_F(UpdateCheckTest, VersionGateDecidesByTheAnswersNumbers) {
  struct TCase {
    const char* Language;
    const char* ExeVer;
    bool Outdated;
    const char* Shown;  // the required version as the texts show it
  };
  // The running updater is 7.7. Versions up to 7.7 pass, and 7.71 is already outdated. The shown
  // text is the version with one decimal, so 7.71 reads "7.7" and 8 reads "8.0". German 1031 and
  // Spanish 3082 write a decimal comma.
  const TCase cases[] = {{"1033", "6.9", false, ""},    {"1033", "7.69", false, ""},  {"1033", "7.7", false, ""},
                         {"1033", "7.71", true, "7.7"}, {"1033", "7.8", true, "7.8"}, {"1033", "8", true, "8.0"},
                         {"1031", "7,5", false, ""},    {"1031", "7,8", true, "7.8"}, {"3082", "7,69", false, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Language) + " " + c.ExeVer);
    // The metadata version is written in the answer's own locale: a dot for 1033, a comma for the
    // others.
    TCheckAnswer answer = Answer(c.ExeVer, "7", c.Language == QString("1033") ? "2.015" : "2,015");
    answer.Language = c.Language;
    FServer.SetCheckAnswer(0, answer);
    auto w = Checker();
    TShownDialog shown;
    if (c.Outdated) {
      Prompts(*w).AnswerDialog(Capture(shown));
      try {
        w->CheckNow();
        ADD_FAILURE() << "no error";
      } catch (const TNewVersionException& e) {
        EXPECT_EQ(e.Message(), QString("Outdated version 7.7, upgrade to %1 is required.").arg(c.Shown));
      }
      EXPECT_TRUE(shown.Shown);
      EXPECT_EQ(QString::number(shown.Version, 'f', 1), c.Shown);
      EXPECT_TRUE(w->CloseConfirmed());
      // The check stops at the version gate, so the package number keeps its cleared value of 0.
      EXPECT_EQ(w->AvailablePackageNumber(), 0) << "an outdated Updater reads no offer";
    } else {
      w->CheckNow();
      EXPECT_FALSE(w->CloseConfirmed());
      // Here the offer is read in full: package 7 and metadata "2.015" become 2 and 15.
      EXPECT_EQ(w->AvailablePackageNumber(), 7);
      EXPECT_EQ(w->ServerMetadataMajor(), 2);
      EXPECT_EQ(w->ServerMetadataMinor(), 15);
    }
    // The first pane line is always the line naming the server being checked.
    EXPECT_EQ(LineOf(*w, QString("Checking web server \"%1\" for updates").arg(FServer.BaseURL())), 0);
  }
}

TEST_F(UpdateCheckTest, ResetMarkerOnlyForAnOutdatedUpdaterWithSettings) {
  struct TCase {
    const char* ExeVer;
    bool SettingsFile;
    bool Blocked;  // a folder of the marker's name stands in the way
    bool Marker;
    const char* Line;
  };
  // Only the 7.8 rows are outdated. A marker is written only for an outdated updater whose
  // settings file exists, and a folder of the marker's name makes the write fail.
  const TCase cases[] = {
      {"7.5", true, false, false, nullptr},
      {"7.8", false, false, false, nullptr},
      {"7.8", true, false, true, "Application setting requested to be reset"},
      {"7.8", true, true, false, "File %1 can not be created"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.ExeVer) + (c.SettingsFile ? " with settings" : " without settings") +
                 (c.Blocked ? ", blocked" : ""));
    QFile::remove(GetUpdaterDataFolder() + "WebUpdate.conf");
    // A blocked row leaves a folder behind, so both a folder and a file of that name are removed
    // before each row.
    QDir(MarkerPath()).removeRecursively();
    QFile::remove(MarkerPath());
    if (c.SettingsFile) MakeSettingsFile();
    if (c.Blocked) {
      ASSERT_TRUE(QDir().mkpath(MarkerPath()));
    }
    TCheckAnswer answer = Answer(c.ExeVer);
    // Every row asks for a reset. The outcome depends only on the version and on the settings
    // file.
    answer.Reset = "TRUE";
    FServer.SetCheckAnswer(0, answer);
    auto w = Checker();
    const bool outdated = QString(c.ExeVer) == "7.8";
    if (outdated) {
      Prompts(*w).AnswerDialog(Confirm());
      EXPECT_THROW(w->CheckNow(), TNewVersionException);
    } else {
      w->CheckNow();
    }
    EXPECT_EQ(QFileInfo(MarkerPath()).isFile(), c.Marker);
    if (c.Marker) {
      QFile marker(MarkerPath());
      ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
      EXPECT_EQ(marker.readAll(),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<version>7.70000000000000018</version>\r\n");
    }
    if (c.Line) {
      const QString line = QString(c.Line).contains("%1") ? QString(c.Line).arg(MarkerPath()) : QString(c.Line);
      const int at = LineOf(*w, line);
      ASSERT_GE(at, 0) << w->PaneLines().join('\n').toStdString();
      // Green for a written marker, red for a failed write.
      EXPECT_EQ(w->PaneLineColor(at), c.Marker ? kGreen : kRed);
    } else {
      // With no reset line, an outdated run logs only the checking line, and a current run adds
      // one result line.
      EXPECT_EQ(w->PaneLines().size(), outdated ? 1 : 2) << w->PaneLines().join('\n').toStdString();
    }
  }
}

TEST_F(UpdateCheckTest, OfferAndMetadataUpdate) {
  struct TCase {
    const char* Current;
    const char* Metadata;
    bool Required;
    const char* Line;
    TLogColor Color;
  };
  // The package count is current minus the installed 5: "7" offers 2 and "6" offers 1. Metadata
  // counts as required only in rows that also offer packages and carry newer metadata than 2.14.
  const TCase cases[] = {
      {"7", "2.015", true, "Available 2 update package(s) for Halvera", kRed},
      {"7", "2.014", false, "Available 2 update package(s) for Halvera", kRed},
      {"6", "3.000", true, "Available 1 update package(s) for Halvera", kRed},
      {"5", "2.015", false, "No update is available.", kBlack},
      {"4", "9.999", false, "No update is available.", kBlack},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Current) + " " + c.Metadata);
    FServer.SetCheckAnswer(0, Answer("7.7", c.Current, c.Metadata));
    auto w = Checker();
    w->CheckNow();
    EXPECT_EQ(w->MetadataUpdateRequired(), c.Required);
    EXPECT_EQ(w->PaneLines().size(), 2);
    EXPECT_EQ(LineOf(*w, c.Line), 1);
    // The second line is red when packages are offered and black when none are.
    EXPECT_EQ(w->PaneLineColor(1), c.Color);
  }
}

TEST_F(UpdateCheckTest, CheckActionShowsTheOffer) {
  FServer.SetCheckAnswer(0, Answer("7.7", "7", "2.015"));
  auto w = Checker();
  w->Check();
  // The detail line joins the offered package, the metadata version and the requirement note.
  EXPECT_EQ(w->StatusDetail(), "Available package 7; Metadata version 2.15 \r\nMetadata update required");
  EXPECT_GT(w->Recorded().StatusChanges, 0) << "the view is told to show it";

  // A second Check on the same controller replaces the earlier detail and the metadata flag.
  FServer.SetCheckAnswer(0, Answer("7.7", "5", "2.015"));
  w->Check();
  EXPECT_EQ(w->StatusDetail(), "No update is available.");
  EXPECT_FALSE(w->MetadataUpdateRequired());
}

TEST_F(UpdateCheckTest, EditionOneAsksWithItsIdEditionZeroWithout) {
  FServer.SetCheckAnswer(0, Answer("7.7", "5"));
  FServer.SetCheckAnswer(1, Answer("7.7", "9"));
  auto w = Checker();
  w->CheckNow();
  w->Edition() = 1;
  w->CheckNow();
  const auto requests = FServer.RequestsTo("/hvrelease.aspx");
  ASSERT_EQ(requests.size(), 2);
  // Edition 0 sends no query at all, and edition 1 adds "id=1", which gets the answer set for
  // edition 1 (package 9).
  EXPECT_EQ(requests[0].RawQuery, "");
  EXPECT_EQ(requests[1].RawQuery, "id=1");
  EXPECT_EQ(w->AvailablePackageNumber(), 9);
}

TEST_F(UpdateCheckTest, MessageIsTrimmedAndShownAfterStartOnlyWithPackages) {
  struct TCase {
    const char* Message;
    const char* Current;
    const char* Expected;
    bool Box;
  };
  // The message is trimmed. A box appears only when packages are offered ("7" against the
  // installed 5), and a message of only whitespace counts as empty.
  const TCase cases[] = {{"  Please call us.\r\n", "7", "Please call us.", true},
                         {"  Please call us.\r\n", "5", "Please call us.", false},
                         {" \t \r\n ", "7", "", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Message) + c.Current);
    TCheckAnswer answer = Answer("7.7", c.Current);
    answer.Message = c.Message;
    FServer.SetCheckAnswer(0, answer);
    auto w = Checker();
    // Settings loading and the database probe are stubbed, so startup runs just the update check.
    w->OnLoadSettings = [] {};
    w->OnProbeDatabase = [] {};
    // The scripted prompt expects exactly the trimmed text and answers OK.
    if (c.Box) Prompts(*w).Answer(mrOk, c.Expected);
    w->RunStartup();
    EXPECT_TRUE(w->Ready());
    EXPECT_EQ(w->ServerMessage(), c.Expected);
    EXPECT_EQ(Prompts(*w).Texts().size(), c.Box ? 1 : 0);
    if (c.Box) {
      EXPECT_EQ(Prompts(*w).Records()[0].Type, TMsgDlgType::mtWarning);
    }
  }
}

TEST_F(UpdateCheckTest, ResultsAreClearedBeforeAFailedCheck) {
  FServer.SetFault("/hvrelease.aspx", TFault::HttpStatus(500));
  auto w = Checker();
  // Stale values are preset to prove the check clears them before the request fails, not after a
  // success.
  w->AvailablePackageNumber() = 9;
  w->ServerMetadataMajor() = 3;
  w->ServerMetadataMinor() = 1;
  w->MetadataUpdateRequired() = true;
  w->ServerMessage() = "old";
  const QString url = FServer.BaseURL() + "hvrelease.aspx";
  try {
    w->CheckNow();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // Only the prefix is fixed; the download error text after it varies.
    EXPECT_TRUE(e.Message().startsWith("Error read XML data from " + url +
                                       ". Error reported: Error downloading URL: " + url + ". "))
        << e.Message().toStdString();
  }
  EXPECT_EQ(w->AvailablePackageNumber(), 0);
  EXPECT_EQ(w->ServerMetadataMajor(), 0);
  EXPECT_EQ(w->ServerMetadataMinor(), 0);
  EXPECT_FALSE(w->MetadataUpdateRequired());
  EXPECT_EQ(w->ServerMessage(), "");
}

TEST_F(UpdateCheckTest, MissingOrWrongNumbersEndTheCheck) {
  struct TCase {
    TCheckAnswer Answer;
    const char* Message;
  };
  TCheckAnswer noLanguage = Answer("7.7");
  noLanguage.Language.reset();
  TCheckAnswer emptyCurrent = Answer("7.7");
  emptyCurrent.CurrentVer3 = "";
  // Under language 1033 a comma is not a decimal separator, so parsing fails.
  TCheckAnswer wrongLocale = Answer("7,5");  // 1033 writes "7.5"
  const TCase cases[] = {
      {noLanguage, "The update server's answer has no value for configuration/language"},
      {emptyCurrent, "The update server's answer has no value for configuration/version/current_ver3"},
      {wrongLocale, "'7,5' is not a valid floating point value"},
  };
  for (const TCase& c : cases) {
    FServer.SetCheckAnswer(0, c.Answer);
    auto w = Checker();
    try {
      w->CheckNow();
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST_F(UpdateCheckTest, StartupReachesReadyOrClosesForANewerUpdater) {
  FServer.SetCheckAnswer(0, Answer("7.7", "7"));
  {
    auto w = Checker();
    w->OnLoadSettings = [] {};
    w->OnProbeDatabase = [] {};
    w->RunStartup();
    EXPECT_TRUE(w->Ready());
    EXPECT_TRUE(w->PackagesAvailable());
  }
  FServer.SetCheckAnswer(0, Answer("7.8", "7"));
  auto w = Checker();
  w->OnLoadSettings = [] {};
  w->OnProbeDatabase = [] {};
  Prompts(*w).AnswerDialog(Confirm());
  // An outdated updater aborts startup with the exception: the controller never becomes ready, the
  // close is confirmed and the error is logged in red with an "Error: " prefix.
  EXPECT_THROW(w->RunStartup(), TNewVersionException);  // the window closes on it
  EXPECT_FALSE(w->Ready());
  EXPECT_TRUE(w->CloseConfirmed());
  const int at = LineOf(*w, "Error: Outdated version 7.7, upgrade to 7.8 is required.");
  ASSERT_GE(at, 0);
  EXPECT_EQ(w->PaneLineColor(at), kRed);
}

TEST_F(UpdateCheckTest, HttpsWorksWithATrustedAuthorityAndNamesTheAddressOtherwise) {
  const TTestCertificate certificate = TTestCertificate::Create(FEnv.File("tls"));
  FServer.SetCheckAnswer(0, Answer("7.7", "7"));
  // StartTls runs before Checker, so Checker sees a running server and does not start a plain one.
  FServer.StartTls(certificate.CertFile, certificate.KeyFile);
  ASSERT_TRUE(FServer.BaseURL().startsWith("https://"));
  {
    // For this block, the test certificate is the trusted authority given by SSL_CERT_FILE.
    const TScopedEnv trust("SSL_CERT_FILE", certificate.CertFile.toUtf8());
    auto w = Checker();
    w->CheckNow();
    EXPECT_EQ(w->AvailablePackageNumber(), 7);
  }
  // With SSL_CERT_FILE emptied, the self-made certificate is no longer trusted and the handshake
  // must fail.
  const TScopedEnv noTrust("SSL_CERT_FILE", QByteArray());
  auto w = Checker();
  const QString url = FServer.BaseURL() + "hvrelease.aspx";
  try {
    w->CheckNow();
    ADD_FAILURE() << "an untrusted server was accepted";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Error read XML data from " + url +
                                       ". Error reported: Error downloading URL: " + url + ". "))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("certificate", Qt::CaseInsensitive)) << e.Message().toStdString();
  }
  // Only the trusted check from the first block may have reached the handler.
  EXPECT_EQ(FServer.RequestsTo("/hvrelease.aspx").size(), 1) << "no request may pass an unverified connection";
}

TEST_F(UpdateCheckTest, NoCheckAddressIsAnError) {
  auto w = Checker();
  w->CheckURL().clear();
  try {
    w->CheckNow();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // With an empty address, the message names nothing between "from" and the period.
    EXPECT_EQ(e.Message(), "Error read XML data from . Error reported: File name or URL not specified");
  }
}
