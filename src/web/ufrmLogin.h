#pragma once
#include "config/TXMLConfig.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class TfrmLogin;
}

// The login to the maker's web site: user name, password and whether to remember them.
// Login closes it with Accepted, Cancel (or Escape) with Rejected.
class TfrmLogin : public QDialog {
  Q_OBJECT

public:
  explicit TfrmLogin(QWidget* parent = nullptr);
  ~TfrmLogin() override;

  QLineEdit* eUser() const;
  QLineEdit* ePass() const;
  QCheckBox* cbRemember() const;

  TXMLConfig xmlLogin;  // the remembered login (WebLogin.conf in the Updater's data folder)
  TXMLConfig xmlUser;   // the server's answer

private:
  void FormCreate();

  std::unique_ptr<Ui::TfrmLogin> FUi;
};
