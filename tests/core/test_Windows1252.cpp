/*
 * Tests conversion between Windows-1252 bytes and text in both directions. Every byte must map to
 * one character and back, chosen bytes must map to known characters, and characters outside the
 * code page become '?' with ok set to false.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
  QByteArray all(256, Qt::Uninitialized);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  const QString text = Windows1252ToText(all);
  ASSERT_EQ(text.size(), 256);
  bool ok = false;
  EXPECT_EQ(TextToWindows1252(text, &ok), all);
  EXPECT_TRUE(ok);
}

TEST(Windows1252, CharactersOfTheCodePage) {
  struct Case {
    unsigned char Byte;
    char16_t Char;
  };
  // Bytes the code page leaves unassigned, such as 0x81 and 0x9D, give the code point of equal
  // value. 0x80 gives the euro sign and 0x9F gives Ÿ.
  const Case cases[] = {{0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
                        {0x9D, 0x009D}, {0x9F, 0x0178}, {0x92, 0x2019}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const Case& c : cases) {
    const QByteArray byte(1, static_cast<char>(c.Byte));
    EXPECT_EQ(Windows1252ToText(byte), QString(QChar(c.Char))) << int(c.Byte);
    EXPECT_EQ(TextToWindows1252(QString(QChar(c.Char))), byte) << int(c.Byte);
  }
}

TEST(Windows1252, CharactersOutsideTheCodePageAreReported) {
  bool ok = true;
  EXPECT_EQ(TextToWindows1252(QStringLiteral("a\u03A9b"), &ok), "a?b");
  EXPECT_FALSE(ok);
  EXPECT_EQ(TextToWindows1252(QString::fromUtf8("x\xF0\x9F\x98\x80y"), &ok), "x?y");  // one '?' per character
  EXPECT_FALSE(ok);
  EXPECT_EQ(TextToWindows1252(QStringLiteral("\u0080"), &ok), "?");  // U+0080 is not byte 0x80
  EXPECT_FALSE(ok);
}
