// The "Update required" and login dialogs as the user handles them.
#include "TempDir.h"

#include "app/TQtPromptsGui.h"
#include "web/ufrmLogin.h"
#include "web/ufrmNewVersion.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

// Stands in for the desktop's browser.
class TUrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> Opened;
public slots:
  void Open(const QUrl& url) { Opened << url; }
};

namespace {

void Click(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

TEST(WebDialogs, UpdateRequiredLinkOpensTheDownloadPage) {
  TUrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  TfrmNewVersion dialog;
  auto* link = dialog.findChild<QLabel*>("lURL");
  const QString expected =
      "https://www.halvera.example/Downloads/Update/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_EQ(link->text(), expected);
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(dialog.findChild<QPushButton*>("Button1")->text(), "OK");
  EXPECT_TRUE(dialog.findChild<QPushButton*>("Button1")->isDefault());
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));

  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(link, &enter);
  EXPECT_TRUE(link->font().underline());
  QApplication::sendEvent(link, &leave);
  EXPECT_FALSE(link->font().underline());

  Click(link);
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(catcher.Opened.size(), 1);
  EXPECT_EQ(catcher.Opened[0].toString(), expected);
}

TEST(WebDialogs, UpdateRequiredClosesWithOK) {
  TfrmNewVersion dialog;
  dialog.SetRequiredVersion(7.8);
  QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("Button1")->click(); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(WebDialogs, LoginButtonsCloseTheDialog) {
  TTestEnvironment env;
  for (const auto& [button, result] : {std::pair{"btnLogin", QDialog::Accepted}, {"btnCancel", QDialog::Rejected}}) {
    TfrmLogin dialog;
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnLogin")->text(), "Login");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnLogin")->isDefault());
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnCancel")->text(), "Cancel");
    const char* name = button;
    QTimer::singleShot(0, &dialog, [&dialog, name] { dialog.findChild<QPushButton*>(name)->click(); });
    EXPECT_EQ(dialog.exec(), result) << name;
  }
}

// Runs Handle on the modal dialog that Ask opens, once it is on screen.
void OnModalDialog(std::function<void(QDialog&)> handle) {
  QTimer::singleShot(0, [handle] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    handle(*dialog);
  });
}

TEST(WebDialogs, LoginFormShowsAndAnswersTheRequest) {
  TTestEnvironment env;
  TQtPrompts prompts;
  TLoginRequest request;
  request.User = "admin";
  request.Password = "secret";
  request.Remember = true;
  OnModalDialog([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Login");
    EXPECT_EQ(d.findChild<QGroupBox*>("gbLogin")->title(), "Logging to Halvera web site");
    EXPECT_EQ(d.findChild<QCheckBox*>("cbRemember")->text(), "&Remember this information");
    EXPECT_TRUE(d.findChild<QCheckBox*>("cbRemember")->isChecked());
    EXPECT_EQ(d.findChild<QLineEdit*>("eUser")->text(), "admin");
    EXPECT_EQ(d.findChild<QLineEdit*>("ePass")->text(), "secret");
    EXPECT_EQ(d.findChild<QLineEdit*>("ePass")->echoMode(), QLineEdit::Password);
    d.findChild<QLineEdit*>("eUser")->setText("dr.mueller");
    d.findChild<QLineEdit*>("ePass")->setText("pw 2");
    d.findChild<QCheckBox*>("cbRemember")->setChecked(false);
    d.findChild<QPushButton*>("btnLogin")->click();
  });
  EXPECT_EQ(prompts.Ask(request), mrOk);
  EXPECT_EQ(request.User, "dr.mueller");
  EXPECT_EQ(request.Password, "pw 2");
  EXPECT_FALSE(request.Remember);

  OnModalDialog([](QDialog& d) {
    d.findChild<QLineEdit*>("eUser")->setText("typed, then cancelled");
    d.findChild<QPushButton*>("btnCancel")->click();
  });
  EXPECT_EQ(prompts.Ask(request), mrCancel);
  EXPECT_EQ(request.User, "dr.mueller") << "a cancelled dialog answers nothing";
}

TEST(WebDialogs, UpdateRequiredFormNamesTheVersionAndTheDownload) {
  TQtPrompts prompts;
  TUpdateRequiredRequest request;
  request.RequiredVersion = 7.8;
  OnModalDialog([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Update required");
    EXPECT_EQ(d.findChild<QLabel*>("lCaption")->text(),
              "In order to install Halvera updates, a new version 7.8 of Web Update is required. Please download and "
              "restart Web Update program.\n\nClick on the URL link below to begin the download.");
    EXPECT_EQ(d.findChild<QLabel*>("lURL")->text(), "https://www.halvera.example/Downloads/Update/" +
                                                        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(d.findChild<QLabel*>("iWarn")->pixmap().size(), QSize(48, 48)) << "the error icon at its full size";
    d.findChild<QPushButton*>("Button1")->click();
  });
  EXPECT_EQ(prompts.Ask(request), mrOk);
}

#include "test_WebDialogs.moc"
