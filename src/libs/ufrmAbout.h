#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class TVersionInfo;
struct TSystemFacts;

namespace Ui {
class TAboutForm;
}

// The about box's form: the program's description, version, copyright, build and language from
// its version information, the running system and the free memory. Filled when shown.
class TAboutForm : public QDialog {
  Q_OBJECT

public:
  explicit TAboutForm(QWidget* parent = nullptr);
  ~TAboutForm() override;

  // Fills the labels from Info and Facts in the box's order; raises when the version
  // information is missing, with the labels filled so far kept.
  void FormShow(const TVersionInfo& info, const TSystemFacts& facts);
  // Gets the error of the show handler (the form stays open).
  std::function<void(const QString&)> OnError;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormCreate();

  std::unique_ptr<Ui::TAboutForm> FUi;
  bool FShown = false;
};
