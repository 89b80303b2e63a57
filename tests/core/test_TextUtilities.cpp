/*
 * Pins down the text helpers with table-driven gtest cases: URL encoding of raw bytes and of UTF-8
 * text, the help-search address built from an encoded topic, appending a trailing separator,
 * case-sensitive substring search, and the shell-folder lookup that follows an environment
 * variable.
 */
#include "libs/Utilities.h"
#include "platform/ShellFolders.h"

#include "TempDir.h"

#include <gtest/gtest.h>

TEST(URLEncode, EncodesEveryByteOutsideTheKeptSet) {
  struct Case {
    QByteArray text;
    const char* expected;
  };
  // The rows show the encoding rules: surrounding spaces and control bytes are trimmed, letters
  // and "-_.*@" pass through, digits and all other bytes become uppercase %XX, and an embedded NUL
  // ends the text, so "ab\0cd" yields "ab".
  const std::vector<Case> cases = {
      {"  web update 2 ", "web%20update%20%32"},
      {QByteArray("caf\xE9", 4), "caf%E9"},
      {QByteArray("ab\0cd", 5), "ab"},
      {"\t\r\nx\x01 ", "x"},
      {"A-Z_a.z*@", "A-Z_a.z*@"},
      {"a+b/c:d&e=f", "a%2Bb%2Fc%3Ad%26e%3Df"},
      {"5", "%35"},
      {"\xFF", "%FF"},
      {"", ""},
      {"   ", ""},
  };
  // The input is reported as hex so that a failing row with control or high bytes is still
  // readable.
  for (const auto& c : cases) EXPECT_EQ(URLEncode(c.text).toStdString(), c.expected) << c.text.toHex().toStdString();
}

TEST(URLEncode, TextIsEncodedAsUtf8Bytes) {
  // "ö" and "ß" each become two UTF-8 bytes, C3 B6 and C3 9F, before they are encoded.
  EXPECT_EQ(URLEncode(QString::fromUtf8("Größe")).toStdString(), "Gr%C3%B6%C3%9Fe");
}

TEST(HelpSearchURL, PutsTheEncodedTopicIntoTheSearchPath) {
  // Only the path and query are checked, so the base address does not matter; the topic is trimmed
  // and its inner space becomes %20.
  EXPECT_TRUE(HelpSearchURL(" Web Update ").endsWith("/index.php/Special:Search?search=Web%20Update&go=Go"));
}

TEST(PathJoins, AppendAndIncludeTrailingSeparator) {
  struct Case {
    QString text;
    QChar ch;
    const char* appended;
    const char* included;
  };
  // An empty text differs between the two helpers: AppendCharIfMissing gives just the separator,
  // while IncludeTrailingSeparator leaves it empty. IncludeTrailingSeparator uses a backslash for
  // the plain drive path and a slash for the rows containing a slash, including the mixed one.
  const std::vector<Case> cases = {
      {"", '\\', "\\", ""},
      {"C:\\a", '\\', "C:\\a\\", "C:\\a\\"},
      {"C:\\a\\", '\\', "C:\\a\\", "C:\\a\\"},
      {"srv:/db/x", '/', "srv:/db/x/", "srv:/db/x/"},
      {"http://host/path/", '/', "http://host/path/", "http://host/path/"},
      {"srv:C:\\db/x\\y", '/', "srv:C:\\db/x\\y/", "srv:C:\\db/x\\y/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppendCharIfMissing(c.text, c.ch).toStdString(), c.appended) << c.text.toStdString();
    EXPECT_EQ(IncludeTrailingSeparator(c.text).toStdString(), c.included) << c.text.toStdString();
  }
}

TEST(HasSubString, IsCaseSensitive) {
  EXPECT_TRUE(HasSubString("updDB", "/tmp/~1A/updDB/x"));
  EXPECT_FALSE(HasSubString("upddb", "/tmp/~1A/updDB/x"));
  // An empty needle counts as found in any text.
  EXPECT_TRUE(HasSubString("", "x"));
}

TEST(GetShellFolderPath, AllUsersDataFollowsTheEnvironmentWithOneSeparator) {
  TTestEnvironment env;
  // With the test environment in place, the common data folder resolves below it and ends in one
  // separator.
  EXPECT_EQ(GetShellFolderPath(CSIDL_COMMON_APPDATA).toStdString(), (env.Path() + "/appdata/").toStdString());
  qputenv("HV_COMMON_APPDATA", (env.Path() + "/appdata/").toUtf8());
  // A value that already ends in "/" gets no second separator.
  EXPECT_EQ(GetShellFolderPath(CSIDL_COMMON_APPDATA).toStdString(), (env.Path() + "/appdata/").toStdString());
  EXPECT_TRUE(GetShellFolderPath(CSIDL_SYSTEM).endsWith('/'));
  // An unknown folder id gives an empty path instead of an error.
  EXPECT_EQ(GetShellFolderPath(9999), "");
}
