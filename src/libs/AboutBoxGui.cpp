/*
 * Shows the about form modally, parented to the owner, and sends its error reports to the error
 * box of Prompts.
 */
#include "libs/AboutBoxGui.h"

#include "libs/TPrompts.h"
#include "libs/ufrmAbout.h"

#include <QWidget>

TAboutBox::TAboutBox(QWidget* owner) : QObject(owner), FOwner(owner) {}

void TAboutBox::Execute(TPrompts& prompts) {
  TAboutForm form(FOwner);
  form.OnError = [&prompts](const QString& message) { prompts.ShowErrorBox(message); };
  form.exec();
}
