#pragma once
#include <QDialog>
#include <memory>

class QSpinBox;

namespace Ui {
class TfrmGetNewNumber;
}

// "Updating package number": the new installed package number, under a warning. Cancel is the
// default and the cancel button, so Enter and Escape both leave everything as it was.
class TfrmGetNewNumber : public QDialog {
  Q_OBJECT

public:
  explicit TfrmGetNewNumber(QWidget* parent = nullptr);
  ~TfrmGetNewNumber() override;

  QSpinBox* eNum() const;
  // The field's number, kept within its bounds.
  int Number() const;
  // What the field's text reads as: a number outside the bounds is moved to the nearest one,
  // a text that is no number reads as the minimum.
  static int CorrectedNumber(const QString& text);

private:
  void FormCreate();
  void btnOkClick();

  std::unique_ptr<Ui::TfrmGetNewNumber> FUi;
};
