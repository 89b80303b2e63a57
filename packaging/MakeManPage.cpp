// Build step: fills the manual page template of hvupdate with its verbs, options and exit codes.
#include "cli/ManPage.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argv[0]);
    return 2;
  }
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], qPrintable(in.errorString()));
    return 1;
  }
  QSaveFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(FillManPage(QString::fromUtf8(in.readAll())).toUtf8()) < 0 ||
      !out.commit()) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[2], qPrintable(out.errorString()));
    return 1;
  }
  return 0;
}
