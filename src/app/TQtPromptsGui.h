#pragma once
#include "libs/TPrompts.h"

class QWidget;

// The real dialogs: QMessageBox, the program's forms, QFileDialog.
class TQtPrompts : public TPrompts {
public:
  explicit TQtPrompts(QWidget* parent = nullptr) : FParent(parent) {}
  int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                 const QString& caption = QString()) override;
  int Ask(TLoginRequest& request) override;
  int Ask(TUpdateRequiredRequest& request) override;
  int Ask(TSelectFileRequest& request) override;
  int Ask(TConnectedUsersRequest& request) override;
  int Ask(TNewPackageNumberRequest& request) override;
  int Ask(TSettingsRequest& request) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetExistingDirectory(const QString& title, const QString& folder) override;

  // The parent of a box or chooser: the modal dialog open now, else the main window.
  QWidget* Owner() const;

private:
  QWidget* FParent;
};
