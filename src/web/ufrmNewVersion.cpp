/*
 * Shows the dialog that says a newer updater is required and offers a link to the download page.
 * The constructor builds the generated UI, then FormCreate sets the window flags, texts, font and
 * icon and turns the plain label lURL into a link. That label is themed with the palette's
 * highlight colour and watched through eventFilter. Entering the label underlines it, leaving
 * removes the underline, and a left-button release opens DownloadURL. The owner calls
 * SetRequiredVersion to fill in the message text, and the OK button only accepts the dialog.
 */
#include "web/ufrmNewVersion.h"

#include "Messages.h"
#include "libs/UtilitiesGui.h"
#include "platform/Format.h"
#include "ui_TfrmNewVersion.h"
#include "web/ServerAddresses.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStyle>

TfrmNewVersion::TfrmNewVersion(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmNewVersion>()) {
  FUi->setupUi(this);
  FormCreate();
}

TfrmNewVersion::~TfrmNewVersion() = default;

void TfrmNewVersion::FormCreate() {
  // A tool window over its owner, as small as its content allows.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setWindowTitle(QString::fromUtf8(Msg::NewVersionCaption));
  QFont formFont(QStringLiteral("Tahoma"));
  formFont.setPointSize(8);
  setFont(formFont);
  FUi->Button1->setText(QString::fromUtf8(Msg::NewVersionOK));
  FUi->iWarn->setPixmap(StandardIconPixmap(style(), QStyle::SP_MessageBoxCritical, 48));

  QPalette linkPalette = FUi->lURL->palette();
  // The label's text takes the highlight colour so it looks like a link; only this label's palette
  // is changed.
  linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Highlight));
  FUi->lURL->setPalette(linkPalette);
  // The label shows the same address that lURLClick opens, since both come from DownloadURL.
  FUi->lURL->setText(DownloadURL());
  // Without this filter the label gets no hover underline and does nothing when clicked.
  FUi->lURL->installEventFilter(this);
  connect(FUi->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

QString TfrmNewVersion::DownloadURL() {
  // The page is chosen by the running executable's file name alone, without its folder, so a
  // renamed program file asks for a different page.
  return DownloadPageAddress(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void TfrmNewVersion::SetRequiredVersion(double requiredVersion) {
  QString text =
      Format(Msg::NewVersionTextFmt, {Msg::ProductName, requiredVersion, Msg::UpdaterName, Msg::UpdaterName});
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));  // a label breaks lines at "\n"
  FUi->lCaption->setText(text);
}

void TfrmNewVersion::Button1Click() { accept(); }

void TfrmNewVersion::lURLClick() { OpenURL(DownloadURL()); }

void TfrmNewVersion::lURLMouseEnter() { SetURLUnderline(true); }

void TfrmNewVersion::lURLMouseLeave() { SetURLUnderline(false); }

void TfrmNewVersion::SetURLUnderline(bool underline) {
  QFont font = FUi->lURL->font();
  font.setUnderline(underline);
  FUi->lURL->setFont(font);
}

bool TfrmNewVersion::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FUi->lURL) {
    switch (event->type()) {
      case QEvent::Enter: lURLMouseEnter(); break;
      case QEvent::Leave: lURLMouseLeave(); break;
      case QEvent::MouseButtonRelease:
        // Only a left-button release opens the link; other buttons fall through to the default
        // handling.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          lURLClick();
          // Returning true consumes the release so the label does not handle it further.
          return true;
        }
        break;
      default: break;
    }
  }
  // Events of other objects, and unhandled events of the label, go to the base filter.
  return QDialog::eventFilter(watched, event);
}
