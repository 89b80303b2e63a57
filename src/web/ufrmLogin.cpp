#include "web/ufrmLogin.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "libs/Format.h"
#include "ui_TfrmLogin.h"

#include <QStyle>

namespace {
constexpr const char* kLoginFileName = "WebLogin.conf";
}

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmLogin>()) {
  FUi->setupUi(this);
  FormCreate();
}

TfrmLogin::~TfrmLogin() = default;

QLineEdit* TfrmLogin::eUser() const { return FUi->eUser; }
QLineEdit* TfrmLogin::ePass() const { return FUi->ePass; }
QCheckBox* TfrmLogin::cbRemember() const { return FUi->cbRemember; }

void TfrmLogin::FormCreate() {
  // A fixed dialog border: no resizing, no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  setWindowTitle(QString::fromUtf8(Msg::LoginCaption));
  QFont formFont(QStringLiteral("Tahoma"));
  formFont.setPointSize(8);
  setFont(formFont);
  FUi->gbLogin->setTitle(Format(Msg::LoginGroupFmt, {Msg::ProductName}));
  FUi->lUser->setText(QString::fromUtf8(Msg::LoginUserLabel));
  FUi->lPass->setText(QString::fromUtf8(Msg::LoginPasswordLabel));
  FUi->cbRemember->setText(QString::fromUtf8(Msg::LoginRemember));
  FUi->btnLogin->setText(QString::fromUtf8(Msg::LoginButton));
  FUi->btnCancel->setText(QString::fromUtf8(Msg::LoginCancelButton));
  FUi->Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
  connect(FUi->btnLogin, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  xmlLogin.SetFileName(GetUpdaterDataFolder() + QLatin1String(kLoginFileName));
  xmlLogin.SetOwnerOnly(true);  // it holds a password
}
