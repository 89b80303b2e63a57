/*
 * Shows each kind of prompt as a Qt dialog and turns its outcome into a modal result. Message
 * boxes build their buttons from a table and map the clicked one back. The forms are filled from a
 * request, run modally, and on acceptance some write edited values back into it. Owner picks the
 * parent of boxes and choosers; some forms take the main window and the login and settings forms
 * take none.
 */
#include "app/TQtPromptsGui.h"

#include "config/ufrmProperties.h"
#include "database/ufrmConnectedUsers.h"
#include "database/ufrmSelectFile.h"
#include "packages/ufrmGetNewNumber.h"
#include "web/ufrmLogin.h"
#include "web/ufrmNewVersion.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

// One message-box button: the flag it answers to in the buttons mask, its label, the Qt role that
// places it, and the result returned when clicked.
struct ButtonInfo {
  TMsgDlgBtn button;
  const char* text;
  QMessageBox::ButtonRole role;
  TModalResult result;
};

// Buttons are added in this order whatever order the caller lists them; the roles let the style
// arrange them on screen.
constexpr ButtonInfo kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&All", QMessageBox::YesRole, mrAll},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
};

}  // namespace

QWidget* TQtPrompts::Owner() const {
  // A box asked for by an open dialog (the settings' Test) belongs to that dialog: parented to
  // the main window it would raise the window above the dialog, which then hides behind it.
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : FParent;
}

int TQtPrompts::MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                           const QString& caption) {
  QMessageBox box(Owner());
  QString title = caption;
  switch (type) {
    case TMsgDlgType::mtWarning:
      box.setIcon(QMessageBox::Warning);
      if (title.isEmpty()) title = "Warning";
      break;
    case TMsgDlgType::mtError:
      box.setIcon(QMessageBox::Critical);
      if (title.isEmpty()) title = "Error";
      break;
    case TMsgDlgType::mtInformation:
      box.setIcon(QMessageBox::Information);
      if (title.isEmpty()) title = "Information";
      break;
    case TMsgDlgType::mtConfirmation:
      box.setIcon(QMessageBox::Question);
      if (title.isEmpty()) title = "Confirm";
      break;
    case TMsgDlgType::mtCustom: break;
  }
  box.setWindowTitle(title);
  box.setText(text);
  QList<QPair<QAbstractButton*, TModalResult>> made;
  for (const auto& info : kButtons) {
    // buttons is a bit mask: with mbYes | mbNo only the first two rows make buttons.
    if (!(buttons & info.button)) continue;
    QPushButton* b = box.addButton(QString::fromUtf8(info.text), info.role);
    made.append({b, info.result});
    if (info.button == defaultButton) box.setDefaultButton(b);
    // Without a Cancel button no escape button is set here.
    if (info.button == mbCancel) box.setEscapeButton(b);
  }
  box.exec();
  // The pairs match the clicked button's pointer back to its result.
  for (const auto& [button, result] : made)
    if (box.clickedButton() == button) return result;
  // No listed button was clicked, as when the box is closed another way: Cancel if it was offered,
  // else mrNone.
  return (buttons & mbCancel) ? mrCancel : mrNone;
}

int TQtPrompts::Ask(TLoginRequest& request) {
  TfrmLogin dialog;  // no owner: centred on the screen
  dialog.eUser()->setText(request.User);
  dialog.ePass()->setText(request.Password);
  dialog.cbRemember()->setChecked(request.Remember);
  if (dialog.exec() != QDialog::Accepted) return mrCancel;
  request.User = dialog.eUser()->text();
  request.Password = dialog.ePass()->text();
  request.Remember = dialog.cbRemember()->isChecked();
  return mrOk;
}

int TQtPrompts::Ask(TUpdateRequiredRequest& request) {
  TfrmNewVersion dialog(FParent);
  dialog.SetRequiredVersion(request.RequiredVersion);
  return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

int TQtPrompts::Ask(TSelectFileRequest& request) {
  return TfrmSelectFile::Execute(Owner(), request.Caption, request.Prompt, request.FileName, request.ForWriting)
             ? mrOk
             : mrCancel;
}

int TQtPrompts::Ask(TConnectedUsersRequest& request) {
  TfrmConnectedUsers dialog(FParent, request.Users);
  // The users are only shown; however the dialog closes, the answer is mrOk.
  dialog.exec();
  return mrOk;
}

int TQtPrompts::Ask(TNewPackageNumberRequest& request) {
  TfrmGetNewNumber dialog(FParent);  // owned by the main window: centred on it
  dialog.eNum()->setValue(request.Number);
  if (dialog.exec() != QDialog::Accepted) return mrCancel;
  // On acceptance the chosen number replaces the starting one; a cancel leaves it.
  request.Number = dialog.Number();
  return mrOk;
}

int TQtPrompts::Ask(TSettingsRequest& request) {
  // The form gets these prompts, so boxes it asks for come through Owner and sit on it while it is
  // modal.
  TfrmProperties dialog(*this);  // no owner: centred on the screen
  dialog.SetCommonFolderVisible(request.ShowCommonFolder);
  return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

QString TQtPrompts::GetOpenFileName(const QString& title, const QString& folder, const QString& filter) {
  // An empty string comes back when the person cancels the chooser.
  return QFileDialog::getOpenFileName(Owner(), title, folder, filter);
}

QString TQtPrompts::GetExistingDirectory(const QString& title, const QString& folder) {
  return QFileDialog::getExistingDirectory(Owner(), title, folder);
}
