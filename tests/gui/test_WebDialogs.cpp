// The "Update required" and login dialogs as the user handles them.
#include "TempDir.h"

#include "web/ufrmLogin.h"
#include "web/ufrmNewVersion.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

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
    EXPECT_EQ(dialog.xmlLogin.FileName(), env.UpdaterDataFolder() + "WebLogin.conf");
    const char* name = button;
    QTimer::singleShot(0, &dialog, [&dialog, name] { dialog.findChild<QPushButton*>(name)->click(); });
    EXPECT_EQ(dialog.exec(), result) << name;
  }
}

#include "test_WebDialogs.moc"
