#include "packages/ufrmGetNewNumber.h"

#include "Messages.h"
#include "libs/PromptRequests.h"
#include "libs/UtilitiesGui.h"
#include "ui_TfrmGetNewNumber.h"

#include <QStyle>

#include <algorithm>

TfrmGetNewNumber::TfrmGetNewNumber(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmGetNewNumber>()) {
  FUi->setupUi(this);
  FormCreate();
}

TfrmGetNewNumber::~TfrmGetNewNumber() = default;

void TfrmGetNewNumber::FormCreate() {
  // A tool window over its owner (centred on it), as small as its content allows.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setWindowTitle(QString::fromUtf8(Msg::NewNumberCaption));
  QFont formFont(QStringLiteral("Tahoma"));
  formFont.setPointSize(8);
  setFont(formFont);
  FUi->iWarn->setPixmap(StandardIconPixmap(style(), QStyle::SP_MessageBoxWarning, 48));
  QFont bold = FUi->lCaption->font();
  bold.setBold(true);
  FUi->lCaption->setFont(bold);
  FUi->lCaption->setText(QString::fromUtf8(Msg::NewNumberWarning));
  FUi->Label1->setText(QString::fromUtf8(Msg::NewNumberLabel));
  FUi->eNum->setRange(TNewPackageNumberRequest::MinNumber, TNewPackageNumberRequest::MaxNumber);
  FUi->eNum->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  FUi->btnOk->setText(QString::fromUtf8(Msg::ButtonOK));
  FUi->Button2->setText(QString::fromUtf8(Msg::ButtonCancel));
  // Cancel is the default wherever the focus is, except on a focused OK, which takes its own Enter.
  FUi->Button2->setDefault(true);
  connect(FUi->btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(FUi->Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->eNum, &QSpinBox::editingFinished, this,
          [this] { FUi->eNum->setValue(CorrectedNumber(FUi->eNum->cleanText())); });
  FUi->eNum->setFocus();
  adjustSize();
}

QSpinBox* TfrmGetNewNumber::eNum() const { return FUi->eNum; }

int TfrmGetNewNumber::Number() const { return CorrectedNumber(FUi->eNum->cleanText()); }

int TfrmGetNewNumber::CorrectedNumber(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok) return TNewPackageNumberRequest::MinNumber;
  return int(std::clamp<qint64>(value, TNewPackageNumberRequest::MinNumber, TNewPackageNumberRequest::MaxNumber));
}

void TfrmGetNewNumber::btnOkClick() {
  // OK takes what the field shows, corrected as leaving the field corrects it.
  FUi->eNum->setValue(Number());
  accept();
}
