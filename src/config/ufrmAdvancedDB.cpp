#include "config/ufrmAdvancedDB.h"

#include "Messages.h"
#include "config/PropertiesValues.h"
#include "config/UpdaterSettings.h"
#include "libs/TXMLConfig.h"
#include "libs/TrustedKeys.h"
#include "platform/Exception.h"
#include "ui_TfrmAdvanced.h"

#include <algorithm>

namespace {
// Selects the entry equal to Text in any letter case; a value the list lacks (a character set
// of a newer server, UTF8) is added and selected, so that OK keeps it rather than replace it.
void SelectOrKeep(QComboBox* box, const QString& text) {
  int index = box->findText(text, Qt::MatchFixedString);
  if (index < 0) {
    box->addItem(text);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

// The ids of the keys that packages must be signed with, as the settings file holds them; they
// are set with "hvupdate config", so the dialog only shows them.
QString TrustedKeysShown() {
  try {
    TXMLConfig config(PropertiesFileName());
    if (!config.Load(false)) return QString();
    const QList<TTrustedKey> keys =
        ParseTrustedKeys(config.ReadString(SettingsKeys::Internet, QStringLiteral("publickeys"), QString()));
    return keys.isEmpty() ? QString::fromLatin1(Msg::TrustedKeysNone) : KeyIdsText(keys);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  }
}
}  // namespace

TfrmAdvanced::TfrmAdvanced(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmAdvanced>()) {
  FUi->setupUi(this);
  setWindowTitle(Msg::AdvancedCaption);
  FUi->lDBName->setText(Msg::AdvancedDatabaseName);
  FUi->lCharset->setText(Msg::AdvancedCharset);
  FUi->lDialect->setText(Msg::AdvancedDialect);
  FUi->lDLL->setText(Msg::AdvancedLibrary);
  FUi->lKeys->setText(Msg::TrustedKeysLabel);
  const QString keys = TrustedKeysShown();
  FUi->eKeys->setText(keys);
  FUi->eKeys->setCursorPosition(0);
  FUi->eKeys->setToolTip(keys);
  // Wide enough for a few key ids; the dialog has a fixed size.
  constexpr int kMaxKeysWidth = 560;
  FUi->eKeys->setMinimumWidth(std::min(kMaxKeysWidth, FUi->eKeys->fontMetrics().horizontalAdvance(keys) + 16));
  FUi->btnOk->setText(Msg::PropertiesOK);
  FUi->btnCancel->setText(Msg::PropertiesCancel);
  FUi->cbCharset->addItems(Charsets());
  FUi->cbDialect->addItems(Dialects());
  FUi->cbCharset->setMaxVisibleItems(16);
  // A fixed-size dialog.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(FUi->btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmAdvanced::~TfrmAdvanced() = default;

QStringList TfrmAdvanced::Charsets() { return QString::fromLatin1(Msg::AdvancedCharsets).split(QLatin1Char(',')); }

QStringList TfrmAdvanced::Dialects() { return QString::fromLatin1(Msg::AdvancedDialects).split(QLatin1Char(',')); }

void TfrmAdvanced::Load(const QString& databaseName, const QString& charset, int dialect, const QString& libraryName) {
  FUi->eDBName->setText(databaseName);
  FUi->eDLL->setText(libraryName);
  SelectOrKeep(FUi->cbCharset, charset);
  SelectOrKeep(FUi->cbDialect, QString::number(dialect));
}

bool TfrmAdvanced::Take(bool accepted, QString& databaseName, QString& charset, int& dialect,
                        QString& libraryName) const {
  if (!accepted) return false;
  const QString dialectText = FUi->cbDialect->currentText();
  // Left with OK but nothing changed: the caller keeps its info line as it is.
  if (FUi->eDBName->text() == databaseName && FUi->eDLL->text() == libraryName &&
      FUi->cbCharset->currentText().compare(charset, Qt::CaseInsensitive) == 0 &&
      dialectText == QString::number(dialect))
    return false;
  databaseName = FUi->eDBName->text();
  libraryName = FUi->eDLL->text();
  charset = FUi->cbCharset->currentText();
  bool number = false;
  const int value = dialectText.toInt(&number);
  dialect = number ? value : 1;
  return true;
}

bool TfrmAdvanced::Execute(QWidget* parent, QString& databaseName, QString& charset, int& dialect,
                           QString& libraryName) {
  TfrmAdvanced dialog(parent);  // centred on its owner
  dialog.Load(databaseName, charset, dialect, libraryName);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  return dialog.Take(accepted, databaseName, charset, dialect, libraryName);
}
