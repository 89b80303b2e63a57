#include "cli/TConsoleView.h"

#include <gtest/gtest.h>

// The sizes and times of the terminal's transfer line.
TEST(ConsoleTransferTexts, SizesAndDurations) {
  const struct {
    double Bytes;
    const char* Text;
  } sizes[] = {{0, "0 B"},           {999, "999 B"},          {1000, "1.0 kB"},  {5018, "5.0 kB"},
               {999949, "999.9 kB"}, {268435456, "268.4 MB"}, {3.5e9, "3.5 GB"}, {2.5e12, "2.5 TB"}};
  for (const auto& c : sizes) EXPECT_EQ(TConsoleView::ByteText(c.Bytes).toStdString(), c.Text) << c.Bytes;
  const struct {
    double Seconds;
    const char* Text;
  } times[] = {{0, "0:00"}, {0.4, "0:00"}, {59.6, "1:00"}, {65, "1:05"}, {3599, "59:59"}, {3723, "1:02:03"}};
  for (const auto& c : times) EXPECT_EQ(TConsoleView::DurationText(c.Seconds).toStdString(), c.Text) << c.Seconds;
}
