// Build step: writes the program's icon as FOLDER/hicolor/NxN/apps/halvera-webupdate.png
// for every size the icon theme holds.
#include "app/AppIconGui.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int size : kAppIconSizes) {
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
    const QString file = folder + QStringLiteral("/halvera-webupdate.png");
    if (!QDir().mkpath(folder) || !DrawAppIcon(size).save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
