/*
 * Checks Format, which fills printf-style templates from a list of FormatArg values and raises
 * Exception when an argument is missing or its type does not fit the conversion.
 */
#include "platform/Exception.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

// %f without a precision gives two decimals, %x prints uppercase hex padded to the precision,
// %1.1f rounds 7.75 to 7.8, a width pads right or, with '-', left, and %% yields one percent sign.
TEST(Format, FillsTheTemplatesAsTheMessagesUseThem) {
  struct Case {
    QString templ;
    std::vector<FormatArg> args;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"Error: %s", {QString("boom")}, "Error: boom"},
      {"Package %d already exists", {7}, "Package 7 already exists"},
      {"%s: %s %s (ver. %f)", {"d", "Halvera", "Web Update", 7.7}, "d: Halvera Web Update (ver. 7.70)"},
      {"%1.1f", {7.75}, "7.8"},
      {"%%%.2x", {0xE9}, "%E9"},
      {"%%%.2x", {5}, "%05"},
      {"%d.%d", {7, 10}, "7.10"},
      {"%d", {-42}, "-42"},
      {"[%5d|%-4s]", {42, "ab"}, "[   42|ab  ]"},
      {"100%%", {}, "100%"},
  };
  for (const auto& c : cases) {
    QString got;
    // Format takes its arguments as a braced list, so each case is passed according to its count.
    switch (c.args.size()) {
      case 0: got = Format(c.templ); break;
      case 1: got = Format(c.templ, {c.args[0]}); break;
      case 2: got = Format(c.templ, {c.args[0], c.args[1]}); break;
      case 4: got = Format(c.templ, {c.args[0], c.args[1], c.args[2], c.args[3]}); break;
    }
    EXPECT_EQ(got.toStdString(), c.expected.toStdString()) << c.templ.toStdString();
  }
}

TEST(Format, MissingOrMismatchedArgumentRaises) {
  // A missing second argument, text for %d and a number for %s each raise.
  EXPECT_THROW(Format("%s and %s", {"one"}), Exception);
  EXPECT_THROW(Format("%d", {"text"}), Exception);
  EXPECT_THROW(Format("%s", {3}), Exception);
}
