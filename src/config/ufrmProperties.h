#pragma once
#include "config/PropertiesValues.h"

#include <QDialog>
#include <memory>

class QAction;
class TPrompts;

namespace Ui {
class TfrmProperties;
}

// The settings dialog: update server, download link, common folder, the medical database's
// location and login, and (through the grey info line) the advanced database values. OK
// writes a new settings file; a failed save keeps the dialog open with the error. Its
// message boxes and file choosers go through Prompts.
class TfrmProperties : public QDialog {
  Q_OBJECT

public:
  explicit TfrmProperties(TPrompts& prompts, QWidget* parent = nullptr);
  ~TfrmProperties() override;

  // The common-folder row; hidden unless the opener shows it.
  void SetCommonFolderVisible(bool visible);
  // The values as the controls and the advanced fields hold them now.
  TPropertiesValues Values() const;
  QString FileName() const { return FFileName; }

  // Handlers, public for the window's tests.
  void btnOkClick();
  void actTestExecute();
  void actTestUpdate();
  void actImportExecute();
  void actBrowseCmnExecute();
  void actBrowseNetworkExecute();
  void lInfoDblClick();
  void HelpContentsExecute();
  void UpdateInfo();

  QAction* actTest = nullptr;
  QAction* actImport = nullptr;
  QAction* actBrowseCmn = nullptr;
  QAction* actBrowseNetwork = nullptr;
  QAction* HelpContents = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  void SetUpTexts();
  void SetUpActions();
  void Guarded(void (TfrmProperties::*handler)());

  std::unique_ptr<Ui::TfrmProperties> FUi;
  TPrompts& FPrompts;
  QString FFileName;
  // Edited only by the advanced dialog.
  QString FDatabaseName;
  int FDialect = 0;
  QString FCharset;
  QString FLibraryName;
  QStringList FUnreadable;  // what the file held that could not be read; OK asks before replacing it
};
