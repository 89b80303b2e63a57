// The client version report: read from a real medical database, sent to the test update server.
#include "ScopedEnv.h"
#include "TScriptedPrompts.h"
#include "TTestCertificate.h"
#include "TTestUpdateServer.h"
#include "TWindowDatabaseTest.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLocale>
#include <QWidget>

namespace {

// Colour expected for an error line in the progress pane, compared with PaneLineColor.
const QColor kRed(255, 0, 0);

// Fixture: a window over the test medical database plus a local update server. Each test reports
// through the window's updater, then checks the requests the server recorded and the lines in the
// pane.
class ReportClientVersionTest : public TWindowDatabaseTest {
protected:
  // The base SetUp may skip the test when there is no database server, or it may fail. Returning
  // early keeps the scripting and version setup from running in either case.
  void SetUp() override {
    TWindowDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FWindow->Script();
    // Fixed metadata version 7.10 and package 145, which the first test expects back as db=7.10
    // and web=145.
    FWindow->U().MetadataMajor() = 7;
    FWindow->U().MetadataMinor() = 10;
    FWindow->U().PackageNumber() = 145;
  }
  // Starts the server only if it is not already running, so a test can start it with TLS first.
  // Then points the updater at the server and reports for the account, 4711 by default, which
  // comes back as id.
  void Report(int account = 4711) {
    if (!FServer.IsRunning()) FServer.Start();
    FWindow->U().ServerURL() = FServer.BaseURL();
    FWindow->U().ReportClientVersion(account);
  }
  // Only requests to the report page count, so other traffic to the test server does not change
  // the size checks.
  QList<TRecordedRequest> Sent() const { return FServer.RequestsTo("/updateclientversion.aspx"); }
  // Requires a space before the text, so it matches the end of a pane line after its prefix and
  // not the tail of a longer word.
  static bool EndsWith(const QString& line, const QString& text) { return line.endsWith(" " + text); }

  TTestEnvironment FEnv;
  TTestUpdateServer FServer;
};

}  // namespace

// The values arrive as sent. QUrl turns %37 back into 7 before sending (both mean the same
// to a server), so the decoded parameters are compared here; the exact percent-encoded
// address is checked where it is built (UpdateServerRules.ReportAddressEncodesEachValue).
TEST_F(ReportClientVersionTest, SendsTheVersionsAfterTheInstallation) {
  Report();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1);
  const TRecordedRequest& r = sent[0];
  EXPECT_EQ(r.Param("id"), "4711");
  EXPECT_EQ(r.Param("db"), "7.10");
  // img must be present although empty: HasParam checks presence, apart from what Param returns.
  EXPECT_TRUE(r.HasParam("img"));
  EXPECT_EQ(r.Param("img"), "");
  EXPECT_EQ(r.Param("web"), "145");
  EXPECT_EQ(r.Param("upg"), "7.7.0");
  // The note's time is formatted with the system locale's short formats, so the expected text is
  // built the same way instead of fixed.
  const QLocale locale = QLocale::system();
  const QString when = locale.toString(QDate(2026, 1, 15), QLocale::ShortFormat) + " " +
                       locale.toString(QTime(10, 30), QLocale::ShortFormat);
  EXPECT_EQ(QString::fromUtf8(r.Param("note")), "HV-4711-0815; PRX-2026-0042; Last update: " + when);
  QStringList names;
  // Order matters too: the parameter names, joined in the order received, must be exactly
  // id,db,img,web,upg,note.
  for (const auto& [name, value] : r.Params) names << QString::fromLatin1(name);
  EXPECT_EQ(names.join(','), "id,db,img,web,upg,note");
  // The raw query must hold no literal space or semicolon, so the spaces and semicolons of the
  // note travel percent-encoded.
  EXPECT_FALSE(r.RawQuery.contains(' ') || r.RawQuery.contains(';')) << r.RawQuery.toStdString();

  // On success the pane holds exactly two lines, the header and the confirmation.
  const QStringList lines = FWindow->PaneLines();
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  EXPECT_TRUE(EndsWith(lines[0], "Update Dravon Software database information"));
  EXPECT_TRUE(EndsWith(lines[1], "Information sent"));
  // Afterwards the progress panel is hidden, its detail is empty and the database connection is
  // closed again.
  EXPECT_TRUE(FWindow->Find<QWidget>("pCurrentProgress")->isHidden());
  EXPECT_EQ(FWindow->ProgressDetail(), "");
  EXPECT_FALSE(FWindow->U().Database().Connected());
}

TEST_F(ReportClientVersionTest, RefusalOrFailureIsOneRedLine) {
  struct TCase {
    const char* Name;
    std::function<void(TTestUpdateServer&)> Arrange;
    QString Line;  // the line's start when it ends with "...", else the whole line
  };
  // Four ways to refuse or fail: a code with a description, no code with an empty description,
  // HTTP 404, and a body that is not XML. The last two fix only the start of the line.
  const TCase cases[] = {
      {"code 500",
       [](TTestUpdateServer& s) {
         s.SetReportAnswer({QString("500"), QString("Account locked")});
       },
       "Error updating. Description returned: Account locked"},
      {"no code",
       [](TTestUpdateServer& s) {
         s.SetReportAnswer({std::nullopt, QString("")});
       },
       "Error updating. Description returned: "},
      {"HTTP 404", [](TTestUpdateServer& s) { s.SetFault("/updateclientversion.aspx", TFault::HttpStatus(404)); },
       "Error updating. Error read XML data from ..."},
      {"not XML", [](TTestUpdateServer& s) { s.SetFault("/updateclientversion.aspx", TFault::Malformed()); },
       "Error updating. Error read XML data from ..."},
  };
  // Faults and the report answer are reset for each case, so one case's arrangement does not leak
  // into the next. StartLog begins each case's lines, three of which are expected.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FServer.ClearFaults();
    FServer.SetReportAnswer({});
    c.Arrange(FServer);
    FWindow->U().StartLog();
    Report();
    const QStringList lines = FWindow->PaneLines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();  // header, progress line, error
    // For a line given with "...", the three dots are chopped and the rest must appear after a
    // space anywhere in the line. For example, "Error updating. Error read XML data from " matches
    // whatever follows it.
    if (c.Line.endsWith("..."))
      EXPECT_TRUE(lines[2].contains(" " + c.Line.chopped(3))) << lines[2].toStdString();
    else
      EXPECT_TRUE(EndsWith(lines[2], c.Line)) << lines[2].toStdString();
    EXPECT_EQ(FWindow->PaneLineColor(2), kRed);
    EXPECT_TRUE(FWindow->Find<QWidget>("pCurrentProgress")->isHidden());
  }
}

// Two read failures: an emptied user_registered table, then a database name that does not exist.
// Both must come out of Report as exceptions.
TEST_F(ReportClientVersionTest, DatabaseReadErrorsArePassedOn) {
  Db().RunIsql("delete from user_registered;\ncommit;\n");
  try {
    Report();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The table user_registered of the medical database holds no row");
  }
  EXPECT_FALSE(FWindow->U().Database().Connected());

  // Appending ".missing" to the connection string names a database that is not there, so
  // connecting fails with an I/O error.
  FWindow->U().Database().SetDBName(Db().ConnectionString() + ".missing");
  try {
    Report();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("I/O error")) << e.Message().toStdString();
  }
  // Neither failure reaches the server.
  EXPECT_TRUE(Sent().isEmpty()) << "nothing is sent without the database's values";
}

// A certificate is created under the test environment and the server is started with TLS before
// Report, so Report's own start is skipped. SSL_CERT_FILE names the certificate as trusted until
// the scope ends.
TEST_F(ReportClientVersionTest, HttpsReportWithATrustedAuthority) {
  const TTestCertificate certificate = TTestCertificate::Create(FEnv.File("tls"));
  FServer.StartTls(certificate.CertFile, certificate.KeyFile);
  const TScopedEnv trust("SSL_CERT_FILE", certificate.CertFile.toUtf8());
  Report();
  ASSERT_EQ(Sent().size(), 1);
  EXPECT_TRUE(EndsWith(FWindow->PaneLines().last(), "Information sent"));
}
