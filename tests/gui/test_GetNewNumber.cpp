// The new-package-number dialog as the administrator handles it.
#include "app/TQtPromptsGui.h"
#include "libs/PromptRequests.h"
#include "packages/ufrmGetNewNumber.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// sendEvent delivers the key straight to the widget and synchronously, so no window focus or event
// loop is needed.
void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// Types Text into the field as a person would: it replaces what the field holds.
void Type(QSpinBox* field, const QString& text) {
  // The spin box's text lives in its inner line edit. Selecting all of it and pressing Delete
  // empties the field before typing.
  QLineEdit* edit = field->findChild<QLineEdit*>();
  edit->selectAll();
  Key(field, Qt::Key_Delete);
  for (const QChar ch : text) {
    // Key code 0 carrying the character as text, so the field sees it only as typed text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(field, &press);
  }
}

TEST(GetNewNumber, LooksAsTheWarningSays) {
  TfrmGetNewNumber dialog;
  EXPECT_EQ(dialog.windowTitle(), "Updating package number");
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));
  auto* caption = dialog.findChild<QLabel*>("lCaption");
  EXPECT_EQ(
      caption->text(),
      "Do not change this value unless instructed to do so. This can damage existing installation and/or database.");
  EXPECT_TRUE(caption->font().bold());
  EXPECT_TRUE(caption->wordWrap());
  EXPECT_EQ(dialog.findChild<QLabel*>("iWarn")->pixmap().size(), QSize(48, 48));
  EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "New package number:");
  EXPECT_EQ(dialog.eNum()->minimum(), 100);
  EXPECT_EQ(dialog.eNum()->maximum(), 999999);
  auto* ok = dialog.findChild<QPushButton*>("btnOk");
  // Cancel, not OK, is the default button, which is why Enter in the field cancels in the next
  // test.
  auto* cancel = dialog.findChild<QPushButton*>("Button2");
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_TRUE(cancel->isDefault());
  EXPECT_FALSE(ok->isDefault());
}

TEST(GetNewNumber, EnterAndEscapeInTheFieldBothCancel) {
  // Return and Enter press the default Cancel button, and Escape rejects the dialog, so all three
  // close it with Rejected even after typing.
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
    SCOPED_TRACE(key);
    TfrmGetNewNumber dialog;
    dialog.eNum()->setValue(120);
    dialog.show();
    Type(dialog.eNum(), "130");
    Key(dialog.eNum(), key);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
}

TEST(GetNewNumber, OkTakesTheTypedNumberMovedIntoRange) {
  struct TCase {
    QString Typed;
    int Expected;
  };
  // The field takes digits only; what it may hold on its way is corrected when OK is clicked.
  const TCase cases[] = {{"130", 130}, {"50", 100}, {"", 100}, {"9999999", 999999}, {"2x50", 250}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    TfrmGetNewNumber dialog;
    dialog.eNum()->setValue(120);
    dialog.show();
    Type(dialog.eNum(), c.Typed);
    dialog.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Number(), c.Expected);
    EXPECT_EQ(dialog.eNum()->value(), c.Expected) << "the field shows what is taken";
  }
}

// Ask returns only after the dialog closes, so the timer acts on the dialog from inside that wait.
TEST(GetNewNumber, TheWindowsPromptAnswersWithTheForm) {
  QWidget owner;
  TQtPrompts prompts(&owner);
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    int shownWith = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TfrmGetNewNumber*>(w); dialog && dialog->isVisible()) {
          poll.stop();
          EXPECT_EQ(dialog->parentWidget(), &owner) << "owned by the main window";
          // The dialog opens with the request's Number, 120.
          shownWith = dialog->eNum()->value();
          dialog->eNum()->setValue(135);
          dialog->findChild<QPushButton*>(accept ? "btnOk" : "Button2")->click();
        }
    });
    poll.start(10);
    TNewPackageNumberRequest request;
    request.Number = 120;
    EXPECT_EQ(prompts.Ask(request), accept ? mrOk : mrCancel);
    EXPECT_EQ(shownWith, 120);
    // Only OK copies the field's 135 into the request; Cancel leaves 120.
    EXPECT_EQ(request.Number, accept ? 135 : 120);
  }
}

}  // namespace
