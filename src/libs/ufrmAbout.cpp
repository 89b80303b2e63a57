/*
 * Builds the about dialog. The constructor sets up the generated UI, the fonts and the OK button.
 * On the first show, showEvent centres the dialog on the primary screen and fills its labels
 * through FormShow from the program's version information and the system facts. FormShow has
 * FillAboutTexts compute every text, then copies the texts into the labels. An exception from that
 * fill reaches OnError only after the show has finished, and the dialog stays open.
 */
#include "libs/ufrmAbout.h"

#include "Messages.h"
#include "libs/AboutTexts.h"
#include "libs/TVersionInfo.h"
#include "platform/Exception.h"
#include "ui_TAboutForm.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TAboutForm>()) {
  FUi->setupUi(this);
  FormCreate();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::FormCreate() {
  // A dialog border with the system menu only; centred on the screen, not on its owner.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(Msg::AboutFormCaption));
  QFont formFont(QStringLiteral("Tahoma"));
  formFont.setPointSize(8);
  setFont(formFont);
  QFont bold = formFont;
  bold.setBold(true);
  FUi->ProductName->setFont(bold);
  QFont small = formFont;
  small.setPointSize(7);
  FUi->Comment2->setFont(small);
  FUi->lLanguage->setFont(small);
  QPalette navy = FUi->Comment2->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  FUi->Comment2->setPalette(navy);
  FUi->BtnOk->setText(QString::fromUtf8(Msg::ButtonOK));
  FUi->BtnOk->setDefault(true);
  connect(FUi->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::FormShow(const TVersionInfo& info, const TSystemFacts& facts) {
  const QIcon appIcon = QApplication::windowIcon();
  // When the application has no window icon, the style's information icon is shown at 64 x 64
  // instead.
  const QIcon icon = appIcon.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation) : appIcon;
  FUi->ProgramIcon->setPixmap(icon.pixmap(64, 64));
  TAboutTexts texts;
  auto show = [this, &texts] {
    FUi->OSVersion->setText(texts.OSVersion);
    FUi->Memory->setText(texts.Memory);
    FUi->ProductName->setText(texts.ProductName);
    FUi->Version->setText(texts.Version);
    FUi->Copyright->setText(texts.Copyright);
    FUi->Comment1->setText(texts.Comment1);
    FUi->Comment2->setText(texts.Comment2);
    FUi->lLanguage->setText(texts.Language);
  };
  // The labels are filled even when FillAboutTexts raises, so whatever it put into Texts before
  // failing is shown; the exception then goes on to showEvent.
  try {
    FillAboutTexts(texts, info, facts);
  } catch (...) {
    show();
    throw;
  }
  show();
}

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later shows, after a hide, keep the first position and texts.
  if (FShown) return;
  FShown = true;
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  try {
    FormShow(TVersionInfo::Own(), ReadSystemFacts(QCoreApplication::applicationFilePath()));
  } catch (const std::exception& e) {
    // Shown over the open form once the show has finished.
    const QString message = ExceptionMessage(e);
    // The zero-delay timer runs after this show event returns; with this as the context, the call
    // is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, message] {
      if (OnError) OnError(message);
    });
  }
}
