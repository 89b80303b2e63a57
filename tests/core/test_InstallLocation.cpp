/*
 * Tests ReadInstallLocation, which reads the text of the location element from hv.config in the
 * product data folder, and CreateXMLDocument, which loads an XML file. ReadInstallLocation returns
 * an empty string whenever the record is absent, empty, malformed, has another document element or
 * lacks a location. In every case the data folder exists afterwards, and the record is never
 * created or changed.
 */
#include "TempDir.h"
#include "TestFiles.h"
#include "config/DataFolders.h"
#include "config/InstallLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace {}  // namespace

TEST(InstallLocation, ReadsTheRecordedFolder) {
  struct Case {
    const char* Name;
    std::optional<QByteArray> Content;  // none: no hv.config
    const char* Expected;
  };
  const Case cases[] = {
      {"no record", std::nullopt, ""},
      {"location",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<application>\r\n  <location>D:\\Prog\\</location>\r\n"
       "</application>\r\n",
       "D:\\Prog\\"},
      {"other elements and attributes",
       "<?xml version=\"1.0\"?><application build=\"7\"><name>x</name><location>/opt/halvera/</location></application>",
       "/opt/halvera/"},
      {"empty location", "<application>\n  <location></location>\n</application>\n", ""},
      {"no location", "<application>\n  <folder>D:\\Prog\\</folder>\n</application>\n", ""},
      {"other document element", "<product><location>D:\\Prog\\</location></product>", ""},
      {"malformed", "<application><location>D:\\Prog\\</application>", ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh environment per case starts without the data folder, which the no-record case
    // asserts.
    TTestEnvironment env;
    const QString folder = GetProductDataFolder();
    // The file name is appended directly, so GetProductDataFolder must end with a separator.
    const QString record = folder + "hv.config";
    if (c.Content) {
      ASSERT_TRUE(QDir().mkpath(folder));
      QFile file(record);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.Content);
    } else {
      ASSERT_FALSE(QFileInfo::exists(folder));
    }

    EXPECT_EQ(ReadInstallLocation(), QString::fromUtf8(c.Expected));

    EXPECT_TRUE(QFileInfo(folder).isDir()) << "the product data folder exists afterwards";
    if (c.Content)
      EXPECT_EQ(ReadFile(record), *c.Content) << "the record is never written";
    else
      EXPECT_FALSE(QFileInfo::exists(record)) << "no record is created";
  }
}

// CreateXMLDocument gives nullptr for a missing file or malformed XML, and otherwise a document
// whose elements can be walked down to the text "text".
TEST(InstallLocation, CreateXMLDocumentGivesNoneOnFailure) {
  TTestEnvironment env;
  EXPECT_EQ(CreateXMLDocument(env.File("missing.xml")), nullptr);
  const QString bad = env.File("bad.xml"), good = env.File("good.xml");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a><b></a>");
  }
  {
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a><b>text</b></a>");
  }
  EXPECT_EQ(CreateXMLDocument(bad), nullptr);
  const auto document = CreateXMLDocument(good);
  ASSERT_NE(document, nullptr);
  EXPECT_STREQ(document->child("a").child("b").text().get(), "text");
}
