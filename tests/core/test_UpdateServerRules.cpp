// Reading the update server's answers and building its addresses, without a window.
#include "ScopedEnv.h"
#include "TTestCertificate.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "config/DataFolders.h"
#include "config/VersionFile.h"
#include "libs/THttpClient.h"
#include "libs/TVersionInfo.h"
#include "libs/TXMLConfig.h"
#include "platform/Exception.h"
#include "web/ServerAddresses.h"
#include "web/ServerAnswers.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Writes the XML to answer.xml in a fresh test environment and loads it into Config. The ASSERT
// only returns from this helper, so a failed write leaves Config unloaded and the caller's later
// checks fail.
void LoadDocument(TXMLConfig& config, const QString& xml) {
  TTestEnvironment env;
  QFile file(env.File("answer.xml"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(xml.toUtf8());
  file.close();
  config.LoadFrom(env.File("answer.xml"), false);
}

}  // namespace

// Each pair is a locale number from the answer and the decimal separator the test expects for it.
// 0 is listed too and expects '.', the same as the locales that use a point.
TEST(UpdateServerRules, DecimalSeparatorOfTheAnswersLocale) {
  const std::pair<int, char> cases[] = {{1033, '.'}, {2057, '.'}, {1031, ','}, {1036, ','}, {1040, ','},
                                        {1043, ','}, {1049, ','}, {3082, ','}, {2055, '.'}, {0, '.'}};
  for (const auto& [locale, separator] : cases)
    EXPECT_EQ(LocaleDecimalSeparator(locale), QLatin1Char(separator)) << locale;
}

TEST(UpdateServerRules, VersionGateAgainstSevenSeven) {
  // The boundary is strictly greater than 7.7. Both 7.69 and 7.7 count as current, while 7.71
  // already counts as outdated.
  const std::pair<double, bool> cases[] = {{6.9, false}, {7.0, false}, {7.69, false}, {7.7, false},
                                           {7.71, true}, {7.8, true},  {8.0, true},   {10.1, true}};
  for (const auto& [required, outdated] : cases) EXPECT_EQ(IsUpdaterOutdated(required), outdated) << required;
}

// Minor is the fraction times Scale, rounded half to even. 2.0625 * 1000 = 2062.5 gives 62, and
// 2.1875 * 1000 = 2187.5 gives 188. 2.015, whose double lies just below, still gives 15.
TEST(UpdateServerRules, VersionSplitRoundsHalfToEven) {
  struct TCase {
    double Value;
    int Scale, Major, Minor;
  };
  // 2.0625 and 2.1875 are exact in binary, so their thousandths are exact halves.
  const TCase cases[] = {{2.015, 1000, 2, 15},   {7.1, 1000, 7, 100}, {2.0625, 1000, 2, 62},
                         {2.1875, 1000, 2, 188}, {7.71, 100, 7, 71},  {8.0, 100, 8, 0}};
  for (const TCase& c : cases) {
    const TVersionParts parts = SplitVersion(c.Value, c.Scale);
    EXPECT_EQ(parts.Major, c.Major) << c.Value;
    EXPECT_EQ(parts.Minor, c.Minor) << c.Value;
  }
}

TEST(UpdateServerRules, RequiredValuesAreNamedWhenMissingOrEmpty) {
  TXMLConfig answer;
  // The answer holds language 1031, an exever written with a comma, an empty current_ver3, a word
  // where metadata_ver3 should be a number, and no reset element at all.
  LoadDocument(answer,
               "<configuration><language>1031</language><version><exever>7,5</exever><current_ver3/>"
               "<metadata_ver3>zwei</metadata_ver3></version></configuration>");
  EXPECT_EQ(ReadRequiredInteger(answer, "configuration", "language"), 1031);
  EXPECT_DOUBLE_EQ(ReadRequiredFloat(answer, "configuration/version", "exever", ','), 7.5);
  // An empty element and an absent one (reset, below) fail with the same message, which names the
  // full path: folder plus key.
  EXPECT_EQ(FailureOf([&] { ReadRequiredInteger(answer, "configuration/version", "current_ver3"); }),
            "The update server's answer has no value for configuration/version/current_ver3");
  EXPECT_EQ(FailureOf([&] { ReadRequiredFloat(answer, "configuration/version", "reset", '.'); }),
            "The update server's answer has no value for configuration/version/reset");
  // A value that is present but not a number fails with a different message, one that quotes the
  // text.
  EXPECT_EQ(FailureOf([&] { ReadRequiredFloat(answer, "configuration/version", "metadata_ver3", ','); }),
            "'zwei' is not a valid floating point value");
  // A number written for another locale is no number here.
  EXPECT_EQ(FailureOf([&] { ReadRequiredFloat(answer, "configuration/version", "exever", '.'); }),
            "'7,5' is not a valid floating point value");
  TXMLConfig grouped;
  // With '.' as the separator, a comma is not taken as a thousands grouping either, so 7,500 is
  // refused rather than read as 7500.
  LoadDocument(grouped, "<configuration><version><exever>7,500</exever></version></configuration>");
  EXPECT_EQ(FailureOf([&] { ReadRequiredFloat(grouped, "configuration/version", "exever", '.'); }),
            "'7,500' is not a valid floating point value");
}

TEST(UpdateServerRules, ServerTextLosesSurroundingBlanksAndControls) {
  // Blanks, tabs, line breaks and control characters such as \x01 go from both ends. The double
  // blank inside stays, and text made only of blanks becomes empty.
  EXPECT_EQ(TrimServerText(" \t\r\n Please call us\x01\r\n "), "Please call us");
  EXPECT_EQ(TrimServerText("  two  words "), "two  words");
  EXPECT_EQ(TrimServerText(" \r\n\t "), "");
}

TEST(UpdateServerRules, CheckAddressCarriesTheEditionOnlyWhenNotZero) {
  // Edition 0 leaves the address bare; any other edition is appended as an id query.
  EXPECT_EQ(CheckAddress("https://srv/hvrelease.aspx", 0), "https://srv/hvrelease.aspx");
  EXPECT_EQ(CheckAddress("https://srv/hvrelease.aspx", 1), "https://srv/hvrelease.aspx?id=1");
}

TEST(UpdateServerRules, LoginAddressEncodesEveryByteThatNeedsIt) {
  // The base gets exactly one slash whether or not it ends in one, as the next call, without a
  // slash, shows.
  EXPECT_EQ(LoginAddress("https://srv/", "admin", "pw").toStdString(), "https://srv/authuser.aspx?u=admin&p=pw");
  // Blanks at either end are part of a password; "&", "=", "+" must not split or change it.
  EXPECT_EQ(LoginAddress("https://srv", " dr.m&co", "a=b +c ").toStdString(),
            "https://srv/authuser.aspx?u=%20dr.m%26co&p=a%3Db%20%2Bc%20");
  // Non-ASCII text is encoded as its UTF-8 bytes: ü becomes %C3%BC.
  EXPECT_EQ(LoginAddress("https://srv/", QString::fromUtf8("m\xc3\xbcller"), "x").toStdString(),
            "https://srv/authuser.aspx?u=m%C3%BCller&p=x");
}

TEST(UpdateServerRules, ReportAddressEncodesEachValue) {
  TClientReport report;
  report.AccountId = 4711;
  report.MetadataVersion = "7.10";
  report.PackageNumber = "145";
  report.UpdaterVersion = "7.7.0";
  report.Note = "A; B; Last update: 1/15/26 10:30 AM";
  // Every value except the numeric id is percent-encoded, digits included, so 7.10 becomes
  // %37.%31%30. Dots and letters stay, while ;, :, / and blanks are encoded. The empty img value
  // still appears as img=.
  EXPECT_EQ(ReportAddress("https://srv", report).toStdString(),
            "https://srv/updateclientversion.aspx?id=4711&db=%37.%31%30&img=&web=%31%34%35&upg=%37.%37.%30"
            "&note=A%3B%20B%3B%20Last%20update%3A%20%31%2F%31%35%2F%32%36%20%31%30%3A%33%30%20AM");
}

TEST(UpdateServerRules, DownloadPageNamesTheExecutable) {
  // The executable's name is appended to a fixed downloads address.
  EXPECT_EQ(DownloadPageAddress("halvera-webupdate"), "https://www.halvera.example/Downloads/Update/halvera-webupdate");
}

TEST(UpdateServerRules, VersionFileHoldsTheUpdatersVersion) {
  TTestEnvironment env;
  // The data folder must exist before WriteVersionFile writes the marker into it.
  ASSERT_TRUE(QDir().mkpath(GetUpdaterDataFolder()));
  ASSERT_TRUE(WriteVersionFile("WebUpdate.reset"));
  QFile file(GetUpdaterDataFolder() + "WebUpdate.reset");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The version 7.7 is written with 17 significant digits, which shows the nearest double as
  // 7.70000000000000018, and each line ends in CRLF.
  EXPECT_EQ(file.readAll(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<version>7.70000000000000018</version>\r\n");
}

TEST(UpdateServerRules, VersionFileThatCannotBeWrittenIsReportedAsFailure) {
  TTestEnvironment env;
  // A folder of the marker's name stands in the way (the tests may run as root, so
  // permissions alone would not stop the write).
  ASSERT_TRUE(QDir().mkpath(GetUpdaterDataFolder() + "WebUpdate.reset"));
  EXPECT_FALSE(WriteVersionFile("WebUpdate.reset"));
  // A name inside a subfolder that does not exist fails as well.
  EXPECT_FALSE(WriteVersionFile("no-such-folder/WebUpdate.reset"));
}

TEST(UpdateServerRules, OwnVersionComesFromTheBuild) {
  const TVersionInfo own = TVersionInfo::Own();
  ASSERT_TRUE(own.Valid());
  EXPECT_EQ(own.Major(), 7);
  EXPECT_EQ(own.Minor(), 7);
  EXPECT_EQ(own.Release(), 0);
  // High holds the major number in its upper 16 bits and the minor in its lower 16 bits: (7 << 16)
  // | 7 is 0x00070007.
  EXPECT_EQ(own.FileLongVersion().High, (7u << 16) | 7u);

  TTestEnvironment env;
  QFile other(env.File("other"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  // An empty file carries no version data, so it reads as invalid, has no fixed info, and its High
  // is 0.
  const TVersionInfo foreign(env.File("other"));
  EXPECT_FALSE(foreign.Valid());
  EXPECT_FALSE(foreign.FixedFileInfo().has_value());
  EXPECT_EQ(foreign.FileLongVersion().High, 0u);
}

// Package archives come over the same client: with the test authority named by
// SSL_CERT_FILE the download works, without it the connection is refused.
TEST(UpdateServerRules, PackageDownloadTrustsTheAuthorityOfSslCertFile) {
  TTestEnvironment env;
  const TTestCertificate certificate = TTestCertificate::Create(env.File("tls"));
  TTestUpdateServer server;
  server.SetPackageFolder(env.File("packages"));
  {
    QFile archive(server.PackagePath("kq4_mvt", 3));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    // These 22 bytes are a zip end record with no entries, which gives a download of known size.
    archive.write("PK\x05\x06" + QByteArray(18, '\0'));
  }
  server.StartTls(certificate.CertFile, certificate.KeyFile);
  const QString url = server.BaseURL() + "hvrelease/kq4_mvt/hvpack_3.zip";
  {
    // SSL_CERT_FILE names the test authority only inside this block; the scoped value is restored
    // when the block ends.
    const TScopedEnv trust("SSL_CERT_FILE", certificate.CertFile.toUtf8());
    THttpClient().GetToFile(url, env.File("hvpack_3.zip"));
    EXPECT_EQ(QFile(env.File("hvpack_3.zip")).size(), 22);
  }
  // With SSL_CERT_FILE set to an empty value, the test authority is no longer trusted and the same
  // URL fails.
  const TScopedEnv noTrust("SSL_CERT_FILE", QByteArray());
  const QString message = FailureOf([&] { THttpClient().GetToFile(url, env.File("again.zip")); });
  EXPECT_TRUE(message.startsWith("Error downloading URL: " + url + ". ")) << message.toStdString();
  // A refused download leaves no target file behind.
  EXPECT_FALSE(QFile::exists(env.File("again.zip")));
  // Only the first download reached the server as a request; the second ended before any request
  // was made.
  EXPECT_EQ(server.RequestsTo("/hvrelease/kq4_mvt/hvpack_3.zip").size(), 1);
}
