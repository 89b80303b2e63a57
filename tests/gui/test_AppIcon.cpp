// The program's icon: the window shows the drawing the desktop entry's PNG files are made from.
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "app/AppIconGui.h"

#include <gtest/gtest.h>

namespace {

TEST(AppIcon, WindowShowsTheIconOfTheDesktopEntryInEverySize) {
  TTestEnvironment env;
  TfrmMainTestAccess w;
  const QIcon icon = w.windowIcon();
  for (int size : kAppIconSizes) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              DrawAppIcon(size));
  }
}

// Even the smallest size shows the white arrow on the blue box, with clear corners.
TEST(AppIcon, StaysRecognisableAtEverySize) {
  for (int size : kAppIconSizes) {
    SCOPED_TRACE(size);
    const QImage image = DrawAppIcon(size);
    ASSERT_EQ(image.size(), QSize(size, size));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0);
    int white = 0, blue = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() == 255 && c.red() > 240 && c.green() > 240 && c.blue() > 240) ++white;
        if (c.alpha() == 255 && c.blue() > c.red() + 60) ++blue;
      }
    // The arrow and tray cover a good part of the box, the box most of the square.
    EXPECT_GT(white, size * size / 16);
    EXPECT_GT(blue, size * size / 3);
  }
}

}  // namespace
