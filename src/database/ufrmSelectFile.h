#pragma once
#include <QDialog>
#include <memory>

class QLineEdit;

namespace Ui {
class TfrmSelectFile;
}

// The small modal dialog for the backup file of a backup or a restore: a prompt, the file
// name (a path on the database server) and a chooser of local backup files.
class TfrmSelectFile : public QDialog {
  Q_OBJECT

public:
  explicit TfrmSelectFile(QWidget* parent = nullptr);
  ~TfrmSelectFile() override;

  // Shows the dialog; true with FileName set to the edited name when it closed with OK,
  // false with FileName unchanged otherwise. ForWriting: the chooser is a save dialog that
  // may name a new file (the overwrite question is the caller's own).
  static bool Execute(QWidget* parent, const QString& caption, const QString& prompt, QString& fileName,
                      bool forWriting = false);
  void SetForWriting(bool forWriting) { FForWriting = forWriting; }

  QLineEdit* eName() const;
  // The filter list of the chooser in Qt's form, and the one preselected.
  static QStringList BrowseFilters();

private:
  void actBrowseExecute();

  std::unique_ptr<Ui::TfrmSelectFile> FUi;
  bool FForWriting = false;
};
