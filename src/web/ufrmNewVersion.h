#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmNewVersion;
}

// "Update required": tells that the update server demands a newer Updater and links to the
// download page of the running executable.
class TfrmNewVersion : public QDialog {
  Q_OBJECT

public:
  explicit TfrmNewVersion(QWidget* parent = nullptr);
  ~TfrmNewVersion() override;

  // The message naming the required version.
  void SetRequiredVersion(double requiredVersion);
  // The download address the link shows and opens.
  static QString DownloadURL();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  void Button1Click();
  void lURLClick();
  void lURLMouseEnter();
  void lURLMouseLeave();
  void SetURLUnderline(bool underline);

  std::unique_ptr<Ui::TfrmNewVersion> FUi;
};
