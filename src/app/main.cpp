#include "Messages.h"
#include "app/AppIconGui.h"
#include "app/ufrmMain.h"
#include "platform/Format.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(Format(Msg::TitleFmt, {Msg::ProductName, Msg::UpdaterName}));
  // The icon of the installed desktop entry; the entry's name lets the desktop match the window to it.
  QApplication::setWindowIcon(AppIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("halvera-webupdate"));
  TfrmMain window;
  // SIGTERM and SIGINT close the window as if confirmed, or after the running step.
  window.Updater().HandleTerminationSignals();
  window.Start();
  return app.exec();
}
