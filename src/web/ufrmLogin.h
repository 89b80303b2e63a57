#pragma once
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

private:
  void FormCreate();

  std::unique_ptr<Ui::TfrmLogin> FUi;
};
