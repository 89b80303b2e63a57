/*
 * A modal dialog that collects one file name. Execute builds the dialog on the stack, fills in the
 * caption, prompt and current name, and runs it; it copies the edited name back only when OK
 * closed it. Browse opens a file chooser whose mode follows SetForWriting, and the chooser's pick
 * replaces the edited name.
 */
#include "database/ufrmSelectFile.h"

#include "Messages.h"
#include "ui_TfrmSelectFile.h"

#include <QFileDialog>
#include <QFileInfo>

// FUi must exist before setupUi runs on it, so the member initialiser creates it; the unique_ptr
// frees the generated form together with the dialog.
TfrmSelectFile::TfrmSelectFile(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmSelectFile>()) {
  FUi->setupUi(this);
  FUi->btnOK->setText(Msg::SelectFileOK);
  FUi->btnBrowse->setText(Msg::SelectFileBrowse);
  FUi->btnCancel->setText(Msg::SelectFileCancel);
  connect(FUi->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->btnBrowse, &QPushButton::clicked, this, [this] { actBrowseExecute(); });
}

// Defaulted here, where Ui::TfrmSelectFile is a complete type, so the unique_ptr can delete it.
TfrmSelectFile::~TfrmSelectFile() = default;

QLineEdit* TfrmSelectFile::eName() const { return FUi->eName; }

bool TfrmSelectFile::Execute(QWidget* parent, const QString& caption, const QString& prompt, QString& fileName,
                             bool forWriting) {
  TfrmSelectFile dialog(parent);  // centred on its parent, the main window
  // Must be set before exec, because actBrowseExecute reads FForWriting each time Browse is
  // pressed.
  dialog.SetForWriting(forWriting);
  dialog.setWindowTitle(caption);
  dialog.FUi->lCaption->setText(prompt);
  dialog.FUi->eName->setText(fileName);
  dialog.FUi->eName->setFocus();
  // Cancel, the close box or Escape leave fileName as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  fileName = dialog.FUi->eName->text();
  return true;
}

QStringList TfrmSelectFile::BrowseFilters() {
  // "Description|pattern|..." pairs; each description names its pattern in parentheses.
  const QStringList parts = QString::fromLatin1(Msg::BackupFileFilter).split(QLatin1Char('|'));
  QStringList filters;
  // Keeps only the description at each even index: "A|*.a|B|*.b" gives A and B, and a trailing odd
  // part with no pattern is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
  return filters;
}

void TfrmSelectFile::actBrowseExecute() {
  QFileDialog dialog(this, Msg::SelectBackupFileTitle);
  const QStringList filters = BrowseFilters();
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(1));  // Firebird backup files
  dialog.setDefaultSuffix(QStringLiteral("fbk"));
  if (FForWriting) {
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the backup asks its own question
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
  }
  // When the edited name's folder exists, the chooser opens there; otherwise it keeps its default
  // folder.
  const QFileInfo current(FUi->eName->text());
  if (current.dir().exists()) dialog.setDirectory(current.dir());
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    FUi->eName->setText(dialog.selectedFiles().first());
}
