#include "app/ufrmMain.h"
#include "Messages.h"
#include "libs/Format.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(Format(Msg::TitleFmt, {Msg::ProductName, Msg::UpdaterName}));
  TfrmMain window;
  window.Start();
  return app.exec();
}
