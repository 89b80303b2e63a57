#pragma once
#include <QObject>

class TPrompts;

// The main window's about box: shows the about form modally, owned by the box's owner, and
// frees it again. An error while the form fills its labels goes to the error box of Prompts;
// the form stays open.
class TAboutBox : public QObject {
  Q_OBJECT

public:
  explicit TAboutBox(QWidget* owner);
  void Execute(TPrompts& prompts);

private:
  QWidget* FOwner;
};
