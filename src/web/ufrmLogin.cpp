/*
 * A fixed-size login dialog built from the generated Ui class. FormCreate runs once after setupUi:
 * it sets the window flags, font and message texts, draws the padlock and connects Login to accept
 * and Cancel to reject. The accessors hand out the generated fields so callers can fill and read
 * them.
 */
#include "web/ufrmLogin.h"

#include "Messages.h"
#include "platform/Format.h"
#include "ui_TfrmLogin.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The dialog's picture: a padlock, drawn so it is sharp at any size.
QPixmap DrawPadlock(int size) {
  // A transparent fill leaves only the drawn shapes visible; the pixmap's uninitialised contents
  // would show otherwise.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // Sizes are fractions of the side, so at 48 pixels the shackle pen is about 4.3 pixels wide.
  p.setPen(QPen(QColor(90, 90, 100), s * 0.09, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // drawArc takes angles in sixteenths of a degree, so 0 to 180*16 is the top half of the ellipse:
  // the shackle's bow.
  p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.5), 0, 180 * 16);
  // The legs start at the arc's ends, x 0.28 and 0.28 + 0.44 = 0.72, and run to 0.45. That is just
  // past the body's top at 0.44, so no gap shows.
  p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
  p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
  p.setPen(QPen(QColor(150, 105, 20), s * 0.03));
  p.setBrush(QColor(230, 175, 45));
  p.drawRoundedRect(QRectF(s * 0.16, s * 0.44, s * 0.68, s * 0.48), s * 0.06, s * 0.06);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(110, 75, 10));
  // A circle and a narrow bar below it form the keyhole on the body.
  p.drawEllipse(QPointF(s * 0.5, s * 0.63), s * 0.06, s * 0.06);
  p.drawRect(QRectF(s * 0.47, s * 0.63, s * 0.06, s * 0.16));
  return pixmap;
}

}  // namespace

// FUi is made in the initialiser list because setupUi needs it before FormCreate touches its
// widgets.
TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmLogin>()) {
  FUi->setupUi(this);
  FormCreate();
}

// The destructor is defined here, where Ui::TfrmLogin is complete, as unique_ptr needs to delete
// it.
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
  FUi->Image1->setPixmap(DrawPadlock(48));
  // Login accepts and Cancel rejects, giving the Accepted and Rejected results the caller tests.
  connect(FUi->btnLogin, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // SetFixedSize makes the dialog follow its layout's size hint and not be resizable, matching the
  // fixed border set above.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}
