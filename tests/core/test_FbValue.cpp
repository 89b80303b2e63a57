// Column values and version texts, without a server.
#include <gtest/gtest.h>
#include <limits>
#include "database/fb/TFbValue.h"
#include "database/fb/TFbVersion.h"
#include "platform/Exception.h"

// Integer(value, scale) treats Value as Value times 10^Scale: AsString keeps every digit, so
// 123400 at scale -4 gives "12.3400", and AsInt64 rounds half away from zero, so -2.50 gives -3
// while 2.49 gives 2; the int64 minimum at scale -4 ends in .5808 and rounds to -922337203685478.
TEST(FbValue, ExactNumericsKeepEveryDigit) {
  struct TCase {
    std::int64_t Value;
    int Scale;
    const char* Text;
    // What AsInt64 must return after rounding the scaled value.
    std::int64_t Rounded;
  };
  const TCase cases[] = {
      {123400, -4, "12.3400", 12},
      {-5, -2, "-0.05", 0},
      {-250, -2, "-2.50", -3},  // half away from zero
      {249, -2, "2.49", 2},
      {std::numeric_limits<std::int64_t>::min(), -4, "-922337203685477.5808", -922337203685478},
      {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const TFbValue v = TFbValue::Integer(c.Value, c.Scale);
    EXPECT_EQ(v.AsString(), QString::fromLatin1(c.Text));
    EXPECT_EQ(v.AsInt64(), c.Rounded);
  }
}

// Failed conversions raise Exception instead of giving a default: text that is not a number, a
// value of 2^40 that AsInteger cannot hold, a default-constructed value read as a double, and text
// read as a date; spaces around a number are accepted.
TEST(FbValue, ConversionsThatCannotBeMadeAreErrors) {
  try {
    (void)TFbValue::Text("7.x").AsInteger();
    FAIL() << "converted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot convert the value \"7.x\" to integer"));
  }
  EXPECT_THROW((void)TFbValue::Integer(std::int64_t(1) << 40).AsInteger(), Exception);
  EXPECT_THROW((void)TFbValue().AsDouble(), Exception);
  EXPECT_THROW((void)TFbValue::Text("soon").AsDateTime(), Exception);
  EXPECT_EQ(TFbValue::Text(" 15 ").AsInteger(), 15);
}

TEST(FbValue, TextKeepsBytesThatAreNotUtf8) {
  // The same name given as non-UTF-8 bytes or as UTF-8 must read as one string, while AsBytes
  // returns the bytes exactly as given.
  const TFbValue v = TFbValue::Text(QByteArray("M\xfcller"));  // Windows-1252 bytes
  EXPECT_EQ(v.AsString(), QStringLiteral("Müller"));
  EXPECT_EQ(v.AsBytes(), QByteArray("M\xfcller"));
  EXPECT_EQ(TFbValue::Text(QByteArray("M\xc3\xbcller")).AsString(), QStringLiteral("Müller"));
}

// Major and Minor come from the "Firebird x.y" tail when there is one, so a V6.3 prefix still
// yields 3.0; Release and Build come from the V-number, InterBase text without that tail keeps all
// four V-numbers, unparsable text gives zeros, and Text is kept unchanged.
TEST(FbVersion, FirebirdTailGivesTheRealVersion) {
  struct TCase {
    const char* Text;
    int Major, Minor, Release, Build;
  };
  const TCase cases[] = {
      {"LI-V3.0.11.33637 Firebird 3.0", 3, 0, 11, 33637},
      {"LI-V6.3.11.33637 Firebird 3.0", 3, 0, 11, 33637},  // a client's compatibility numbers
      {"WI-V2.5.9.27139 Firebird 2.5", 2, 5, 9, 27139},
      {"LI-V3.0.11.33637 Firebird 3.0/tcp (vm)/P15:C", 3, 0, 11, 33637},
      {"WI-V6.3.1.1 InterBase", 6, 3, 1, 1},
      {"garbage", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const TFbVersion v = ParseFbVersion(QString::fromLatin1(c.Text));
    EXPECT_EQ(v.Text, QString::fromLatin1(c.Text));
    EXPECT_EQ(v.Major, c.Major);
    EXPECT_EQ(v.Minor, c.Minor);
    EXPECT_EQ(v.Release, c.Release);
    EXPECT_EQ(v.Build, c.Build);
  }
}
