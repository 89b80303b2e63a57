// The real boxes and choosers, offscreen: which window owns them and what kind of chooser a
// backup file gets.
#include "GuiWait.h"

#include "app/TQtPromptsGui.h"
#include "database/ufrmSelectFile.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

// Runs Check on the first visible top-level widget of type T once it shows, then closes it.
template <class T>
void WhenShown(std::function<void(T*)> check) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) {
        timer->stop();
        timer->deleteLater();
        check(found);
        found->close();
        if (auto* dialog = qobject_cast<QDialog*>(found)) dialog->reject();
        return;
      }
  });
  timer->start();
}

}  // namespace

// A box asked for while a dialog is open (the settings' Test) belongs to that dialog, so that
// the main window does not come up above the dialog and hide it.
TEST(QtPrompts, ABoxFromAnOpenDialogBelongsToTheDialog) {
  QMainWindow window;
  window.show();
  TQtPrompts prompts(&window);
  QDialog settings(&window);
  QWidget* owner = nullptr;
  QTimer::singleShot(0, &settings, [&] {
    WhenShown<QMessageBox>([&](QMessageBox* box) { owner = box->parentWidget(); });
    prompts.MessageDlg("Successfully connected", TMsgDlgType::mtInformation, mbOK, mbOK);
    settings.reject();
  });
  settings.exec();
  EXPECT_EQ(owner, &settings);

  owner = nullptr;
  WhenShown<QMessageBox>([&](QMessageBox* box) { owner = box->parentWidget(); });
  prompts.MessageDlg("no dialog open", TMsgDlgType::mtInformation, mbOK, mbOK);
  EXPECT_EQ(owner, &window);
}

// A backup is a file to be written: its chooser may name a new file; a restore's must exist.
TEST(QtPrompts, TheBackupFileChooserIsASaveDialogTheRestoreOneAnOpenDialog) {
  for (const bool forWriting : {true, false}) {
    SCOPED_TRACE(forWriting);
    TfrmSelectFile dialog;
    dialog.SetForWriting(forWriting);
    dialog.show();
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    bool confirmsOverwrite = true;
    WhenShown<QFileDialog>([&](QFileDialog* chooser) {
      mode = chooser->acceptMode();
      fileMode = chooser->fileMode();
      confirmsOverwrite = !chooser->testOption(QFileDialog::DontConfirmOverwrite);
    });
    dialog.findChild<QPushButton*>("btnBrowse")->click();
    EXPECT_EQ(mode, forWriting ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    EXPECT_EQ(fileMode, forWriting ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    EXPECT_EQ(confirmsOverwrite, !forWriting) << "the backup asks its own overwrite question";
  }
}
