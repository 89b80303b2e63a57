#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmAdvanced;
}

// "Advanced properties": the database file name, the character set, the SQL dialect and the
// client library, which the settings dialog keeps apart from its own controls; also the ids of
// the trusted package keys of the settings file, shown read-only.
class TfrmAdvanced : public QDialog {
  Q_OBJECT

public:
  explicit TfrmAdvanced(QWidget* parent = nullptr);
  ~TfrmAdvanced() override;

  // Shows the dialog modally with the values; true, with the values replaced, only when it
  // closed with OK and something was changed.
  static bool Execute(QWidget* parent, QString& databaseName, QString& charset, int& dialect, QString& libraryName);

  // The two halves of Execute, for the window's tests: the values into the controls, and the
  // values taken back after the dialog closed with Accepted.
  void Load(const QString& databaseName, const QString& charset, int dialect, const QString& libraryName);
  bool Take(bool accepted, QString& databaseName, QString& charset, int& dialect, QString& libraryName) const;

  static QStringList Charsets();
  static QStringList Dialects();

private:
  std::unique_ptr<Ui::TfrmAdvanced> FUi;
};
