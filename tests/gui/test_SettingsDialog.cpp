// The settings dialog and the advanced dialog, offscreen, with scripted boxes and choosers.
#include "GuiWait.h"
#include "SettingsFiles.h"
#include "TRecordingView.h"
#include "TScriptedPrompts.h"
#include "TTestUpdater.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "config/PropertiesValues.h"
#include "config/SettingsEntries.h"
#include "config/ufrmAdvancedDB.h"
#include "config/ufrmProperties.h"
#include "libs/AESCryptographic.h"
#include "libs/UtilitiesGui.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {

// Each test starts from a settings file holding a common folder and a scrambled password. Every
// other value the tests read back, such as the URL, user and database path, comes from what
// TSettingsValues and SettingsDocument supply when it is not set here.
class SettingsDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSettingsValues s;
    s.CommonFolder = "/srv/hv/";
    // The file stores the scrambled form. The dialog shows the clear text "masterkey", and a later
    // test checks that a new password never appears in the file as typed.
    s.Password = ScramblePasswordText("masterkey");
    WriteFile(File(), SettingsDocument(s));
  }
  // UpdaterDataFolder is joined with no separator, so it must end in one.
  QString File() const { return FEnv.UpdaterDataFolder() + "WebUpdate.conf"; }
  // Both helpers look up children by object name and return null when none has that name.
  static QLineEdit* Edit(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }
  static QPushButton* Button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }
  TTestEnvironment FEnv;
  // The dialogs get their boxes and choosers from FPrompts: tests load it with answers (Answer,
  // AnswerPath) and read back what was asked (Records, Texts, Pending).
  TScriptedPrompts FPrompts;
};

}  // namespace

TEST_F(SettingsDialogTest, ShowsTheStoredSettingsWithItsTextsAndHiddenRows) {
  TfrmProperties form(FPrompts);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Halvera Web Update");
  auto* pages = form.findChild<QTabWidget*>("pcMain");
  // The dialog has a single page.
  ASSERT_EQ(pages->count(), 1);
  EXPECT_EQ(pages->tabText(0), "Properties");
  EXPECT_EQ(Edit(form, "eURL")->text(), "https://updates.example/");
  EXPECT_EQ(Edit(form, "eDownloadPath")->text(), "hvrelease");
  EXPECT_EQ(Edit(form, "eDBPath")->text(), "127.0.0.1:/srv/db/");
  EXPECT_EQ(Edit(form, "eUser")->text(), "SYSDBA");
  EXPECT_EQ(Edit(form, "ePassword")->text(), "masterkey");
  EXPECT_EQ(Edit(form, "ePassword")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Edit(form, "eHVDBFolder")->text(), "/srv/hv/");
  // No proxy set: the environment decides, as the empty field says.
  EXPECT_EQ(Edit(form, "eProxy")->text(), "");
  // An empty proxy field shows this placeholder rather than a value.
  EXPECT_EQ(Edit(form, "eProxy")->placeholderText(), "from the environment (https_proxy), or none");
  EXPECT_EQ(Edit(form, "eProxyPassword")->echoMode(), QLineEdit::Password);
  // The info line shows the database name, then the dialect and charset in brackets, then the
  // client library.
  EXPECT_EQ(form.findChild<QLabel*>("lInfo")->text(),
            "medical.fdb (Dialect 3, charset NONE); Library: libfbclient.so.2");
  // The Firebird folder and GBAK switch are carried through but not shown; the common
  // folder only when the opener asks for it.
  EXPECT_FALSE(Edit(form, "eFBPath")->isVisibleTo(&form));
  EXPECT_FALSE(form.findChild<QCheckBox*>("cbUseGbak")->isVisibleTo(&form));
  EXPECT_FALSE(Edit(form, "eHVDBFolder")->isVisibleTo(&form));
  // The common-folder row appears only after the opener asks for it.
  form.SetCommonFolderVisible(true);
  EXPECT_TRUE(Edit(form, "eHVDBFolder")->isVisibleTo(&form));
  // Not in the file: the backup is verified, as the box shows.
  auto* verify = form.findChild<QCheckBox*>("cbVerifyBackup");
  EXPECT_EQ(verify->text(), "Verify the backup before the update");
  // The file has no verify key, yet the box starts checked, so a missing key counts as on.
  EXPECT_TRUE(verify->isChecked());
  EXPECT_TRUE(verify->isVisibleTo(&form));
  auto* rehearse = form.findChild<QCheckBox*>("cbRehearse");
  EXPECT_EQ(rehearse->text(), "Rehearse the update on a copy of the database before installing");
  EXPECT_FALSE(rehearse->isChecked());
  EXPECT_TRUE(Button(form, "btnOk")->isDefault());
  EXPECT_EQ(Button(form, "btnImport")->toolTip(), "Import settings from hvsetup.ini");
  EXPECT_EQ(form.HelpContents->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(SettingsDialogTest, OkWritesTheEditedValuesAndCancelWritesNothing) {
  // A byte snapshot of the file, so the Cancel case can prove nothing at all was written.
  const QByteArray before = ReadFile(File());
  {
    TfrmProperties form(FPrompts);
    form.show();
    Edit(form, "eURL")->setText("https://changed.example");
    Edit(form, "ePassword")->setText("n3w");
    Button(form, "btnCancel")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  // Cancel left the file byte for byte as it was, although two fields had been edited.
  EXPECT_EQ(ReadFile(File()), before);

  TfrmProperties form(FPrompts);
  form.show();
  Edit(form, "eURL")->setText("https://changed.example");
  Edit(form, "eDBPath")->setText("db.example:/data/");
  Edit(form, "ePassword")->setText("n3w");
  form.findChild<QCheckBox*>("cbVerifyBackup")->setChecked(false);
  form.findChild<QCheckBox*>("cbRehearse")->setChecked(true);
  Button(form, "btnOk")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The two switches are written as elements holding upper-case TRUE and FALSE.
  EXPECT_TRUE(ReadFile(File()).contains("<verifybackup>FALSE</verifybackup>"));
  EXPECT_TRUE(ReadFile(File()).contains("<rehearse>TRUE</rehearse>"));
  const TPropertiesValues saved = ReadPropertiesValues(File());
  EXPECT_EQ(saved.URL, "https://changed.example/");
  EXPECT_EQ(saved.DBPath, "db.example:/data/");
  EXPECT_EQ(saved.Password, "n3w");
  // The database name and dialect are not fields of this dialog, yet OK writes them back
  // unchanged.
  EXPECT_EQ(saved.DatabaseName, "medical.fdb");  // the advanced values are carried through
  EXPECT_EQ(saved.Dialect, 3);
  // The new password is stored only in scrambled form.
  EXPECT_FALSE(ReadFile(File()).contains("n3w"));
}

// OK keeps the keys the dialog does not show: with the skip switch dropped, a missing key
// would read as TRUE and later runs would skip missing scripts.
TEST_F(SettingsDialogTest, OkKeepsTheKeysTheDialogDoesNotShow) {
  TSettingsValues s;
  s.CommonFolder = "/srv/hv/";
  s.Password = ScramblePasswordText("masterkey");
  s.SkipNonExistingScriptCommands = "FALSE";
  QByteArray document = SettingsDocument(s);
  // An element unknown to the dialog is inserted before the closing tag of the other section; the
  // insert relies on SettingsDocument writing that tag with a two-space indent.
  document.replace("  </other>", "    <futureswitch>on</futureswitch>\r\n  </other>");
  WriteFile(File(), document);
  TfrmProperties form(FPrompts);
  form.show();
  Edit(form, "eUser")->setText("ADMIN");
  Button(form, "btnOk")->click();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  const QByteArray saved = ReadFile(File());
  EXPECT_TRUE(saved.contains("<skipnonexistingscriptcommands>FALSE</skipnonexistingscriptcommands>"))
      << saved.constData();
  EXPECT_TRUE(saved.contains("<futureswitch>on</futureswitch>")) << saved.constData();
  // The edited value is saved next to the kept keys.
  EXPECT_TRUE(saved.contains("<user>ADMIN</user>"));
}

// A value that does not convert is named in red with what the dialog shows instead, and OK
// replaces it only when the user agrees.
TEST_F(SettingsDialogTest, AValueThatCouldNotBeReadIsNamedAndOkAsksBeforeReplacingIt) {
  TSettingsValues s;
  s.CommonFolder = "/srv/hv/";
  s.Password = ScramblePasswordText("masterkey");
  // The trailing blank stops "3 " from converting to a number, so the dialog falls back to 0.
  s.Dialect = "3 ";
  WriteFile(File(), SettingsDocument(s));
  const QByteArray before = ReadFile(File());
  TfrmProperties form(FPrompts);
  form.show();
  QLabel* line = form.findChild<QLabel*>("lUnreadable");
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->isVisible());
  // The line names the key's path, the raw value and the value shown in its place.
  EXPECT_TRUE(line->text().contains("hv/medical/dialect: \"3 \" could not be read; the dialog shows 0"))
      << line->text().toStdString();
  EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(Qt::red));
  // One unreadable key does not stop the reading: the password that follows it is still filled in.
  EXPECT_EQ(Edit(form, "ePassword")->text(), "masterkey");  // the keys after it are read

  // Answering No leaves the dialog unaccepted and the file untouched.
  FPrompts.Answer(mrNo, "Replace them with the values shown?");
  Button(form, "btnOk")->click();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(ReadFile(File()), before);

  // Answering Yes writes the shown 0. Pending being 0 then shows that both queued answers were
  // used.
  FPrompts.Answer(mrYes, "hv/medical/dialect");
  Button(form, "btnOk")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(ReadFile(File()).contains("<dialect>0</dialect>"));
  EXPECT_EQ(FPrompts.Pending(), 0u);

  // A file that reads completely shows no such line and asks nothing.
  TfrmProperties again(FPrompts);
  again.show();
  EXPECT_FALSE(again.findChild<QLabel*>("lUnreadable")->isVisible());
}

TEST_F(SettingsDialogTest, HelpWithoutABrowserSaysWhereTheHelpIs) {
  QList<QUrl> opened;
  // The recorder returns false, which the dialog takes as a browser that failed to start.
  SetURLOpener([&opened](const QUrl& url) {
    opened << url;
    return false;
  });
  TfrmProperties form(FPrompts);
  FPrompts.Answer(mrOk, "No web browser could be started");
  form.HelpContents->trigger();
  // The default opener is restored before the assertions, so a failed assertion does not leave the
  // recorder installed for later tests.
  SetURLOpener({});
  ASSERT_EQ(opened.size(), 1);
  ASSERT_EQ(FPrompts.Texts().size(), 1);
  // The box's last line is the help address in fully encoded form, so the user can open it by
  // hand.
  EXPECT_TRUE(FPrompts.Texts()[0].endsWith("\n" + opened[0].toString(QUrl::FullyEncoded)))
      << FPrompts.Texts()[0].toStdString();
}

TEST_F(SettingsDialogTest, AFailedSaveShowsTheErrorAndKeepsTheDialogOpen) {
  TfrmProperties form(FPrompts);
  form.show();
  // A folder in the file's place: no save can replace it, whoever runs the test.
  QFile::remove(File());
  ASSERT_TRUE(QDir().mkpath(File()));
  FPrompts.Answer(mrOk, "Can not save changes, check if you have permissions to write to \"" + File() + "\"");
  Button(form, "btnOk")->click();
  EXPECT_EQ(FPrompts.Pending(), 0u);
  // After a failed save the dialog stays open and unaccepted, with one error box shown.
  EXPECT_TRUE(form.isVisible());
  EXPECT_NE(form.result(), QDialog::Accepted);
  ASSERT_EQ(FPrompts.Records().size(), 1);
  EXPECT_EQ(FPrompts.Records()[0].Type, TMsgDlgType::mtError);
}

TEST_F(SettingsDialogTest, TestIsEnabledOnlyWithAllFiveValues) {
  TfrmProperties form(FPrompts);
  // The settings from SetUp contain every value Test needs, so Test starts out enabled.
  EXPECT_TRUE(form.actTest->isEnabled());
  EXPECT_TRUE(Button(form, "btnTest")->isEnabled());
  for (const char* name : {"eDBPath", "eUser", "ePassword"}) {
    SCOPED_TRACE(name);
    const QString old = Edit(form, name)->text();
    // A single blank disables Test just as an empty field would, so values are checked after
    // trimming; restoring the text enables it again.
    Edit(form, name)->setText(" ");
    EXPECT_FALSE(form.actTest->isEnabled());
    EXPECT_FALSE(Button(form, "btnTest")->isEnabled());
    Edit(form, name)->setText(old);
    EXPECT_TRUE(form.actTest->isEnabled());
  }
  // The database name only the advanced dialog sets: a file without it disables Test.
  TSettingsValues s;
  // With the database name set to a null string, the new dialog starts with Test disabled.
  s.Database = QString();
  WriteFile(File(), SettingsDocument(s));
  TfrmProperties other(FPrompts);
  EXPECT_FALSE(other.actTest->isEnabled());
}

TEST_F(SettingsDialogTest, ImportFillsTheCommonFolderAndDatabasePathFromTheChosenIni) {
  const QString ini = FEnv.File("legacy/hvsetup.ini");
  // The ini gives the common folder under SYSTEM and the database path under IB, both without a
  // trailing slash.
  WriteFile(ini, "[SYSTEM]\r\nNetPath=/mnt/hvcommon\r\n[IB]\r\nNetPathMed=dbhost:/srv/gdbmed\r\n");
  TfrmProperties form(FPrompts);
  form.SetCommonFolderVisible(true);
  // The next chooser returns this path as if the person had picked it.
  FPrompts.AnswerPath(ini);
  Button(form, "btnImport")->click();
  EXPECT_EQ(FPrompts.Records().value(0).Kind, "open-file");
  EXPECT_EQ(FPrompts.Records().value(0).Text, "Configuration File");
  // Import adds a trailing slash: "/mnt/hvcommon" becomes "/mnt/hvcommon/", and the same happens
  // to the database path; the user field is not touched.
  EXPECT_EQ(Edit(form, "eHVDBFolder")->text(), "/mnt/hvcommon/");
  EXPECT_EQ(Edit(form, "eDBPath")->text(), "dbhost:/srv/gdbmed/");
  EXPECT_EQ(Edit(form, "eUser")->text(), "SYSDBA");
  // Nothing is saved until OK; a cancelled chooser changes nothing.
  EXPECT_FALSE(ReadFile(File()).contains("gdbmed"));
  // An empty path stands for a cancelled chooser, which leaves the imported values in place.
  FPrompts.AnswerPath(QString());
  Button(form, "btnImport")->click();
  EXPECT_EQ(Edit(form, "eDBPath")->text(), "dbhost:/srv/gdbmed/");
}

TEST_F(SettingsDialogTest, BrowseReplacesTheCommonFolder) {
  TfrmProperties form(FPrompts);
  form.SetCommonFolderVisible(true);
  FPrompts.AnswerPath("/srv/other");
  form.findChild<QAbstractButton*>("sbBrowseCmn")->click();
  EXPECT_EQ(FPrompts.Records().value(0).Text, "Path to Halvera common folder");
  // Browse keeps the chosen path exactly as given, with no trailing slash added, unlike Import.
  EXPECT_EQ(Edit(form, "eHVDBFolder")->text(), "/srv/other");
  FPrompts.AnswerPath(QString());  // cancelled
  // A cancelled chooser from the other browse button leaves the field as it was.
  form.findChild<QAbstractButton*>("sbBrowseNet")->click();
  EXPECT_EQ(Edit(form, "eHVDBFolder")->text(), "/srv/other");
}

TEST_F(SettingsDialogTest, TheControllerOpensTheDialogAndSaysWhetherItSaved) {
  TRecordingView view;
  TTestUpdater updater(view);
  TScriptedPrompts& script = view.Script();
  // The window answers the request with the form; here the test plays the person.
  auto answer = [&script](const char* user, bool ok) {
    // Each answer builds a real dialog over the same script, edits the user, presses OK or Cancel
    // and maps the result to mrOk or mrCancel.
    script.AnswerDialog<TSettingsRequest>([&script, user, ok](TSettingsRequest& request) {
      EXPECT_TRUE(request.ShowCommonFolder);
      TfrmProperties form(script);
      form.SetCommonFolderVisible(request.ShowCommonFolder);
      form.show();
      form.findChild<QLineEdit*>("eUser")->setText(user);
      form.findChild<QPushButton*>(ok ? "btnOk" : "btnCancel")->click();
      return form.result() == QDialog::Accepted ? mrOk : mrCancel;
    });
  };
  answer("CANCELLED", false);
  // Cancel makes EditSettings return false and leaves the stored user unchanged.
  EXPECT_FALSE(updater.EditSettings());
  EXPECT_EQ(ReadPropertiesValues(File()).User, "SYSDBA");
  answer("CLERK", true);
  EXPECT_TRUE(updater.EditSettings());
  EXPECT_EQ(ReadPropertiesValues(File()).User, "CLERK");
  // While an update runs the settings file is not to be rewritten: no dialog at all.
  updater.SetUpdating(true);
  EXPECT_FALSE(updater.EditSettings());
  updater.SetUpdating(false);
  updater.SetServiceRunning(true);
  EXPECT_FALSE(updater.EditSettings());
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(SettingsDialogTest, AdvancedDialogListsTheCharsetsAndDialectsInOrder) {
  const QStringList charsets = TfrmAdvanced::Charsets();
  // The order is pinned at the first, nineteenth, thirty-eighth and last entries, and the dialog's
  // combo holds all 44.
  ASSERT_EQ(charsets.size(), 44);
  EXPECT_EQ(charsets.first(), "NONE");
  EXPECT_EQ(charsets[18], "ISO8859_13");
  EXPECT_EQ(charsets[37], "NEXT");
  EXPECT_EQ(charsets.last(), "GB_2312");
  EXPECT_EQ(TfrmAdvanced::Dialects(), QStringList({"1", "3"}));
  TfrmAdvanced dialog;
  EXPECT_EQ(dialog.windowTitle(), "Advanced properties");
  EXPECT_EQ(dialog.findChild<QComboBox*>("cbCharset")->count(), 44);
}

TEST_F(SettingsDialogTest, AdvancedDialogShowsTheTrustedKeyIdsReadOnly) {
  {
    TfrmAdvanced dialog;
    // With no keys in the file, the read-only field says that packages are not signature-checked.
    EXPECT_EQ(Edit(dialog, "eKeys")->text(), "none (packages are not signature-checked)");
    EXPECT_EQ(dialog.findChild<QLabel*>("lKeys")->text(), "Trusted package keys:");
  }
  SetSettingsValue(File(), "internet/publickeys",
                   "RWTYJIQgMckp7kjEfXkZx1Y9hRuY27UVdLaN+Fz91+1LiAd3F0YMOLyR "
                   "RWQWDOHw2SwRLTUFodWAxcJiejNN8araDHv0zHccP/QsXtOzeN9utaxs");
  TfrmAdvanced dialog;
  // The two keys stored with a blank between them are shown as two 16-digit hex ids joined by ",
  // ".
  EXPECT_EQ(Edit(dialog, "eKeys")->text(), "EE29C931208424D8, 2D112CD9F0E10C16");
  EXPECT_TRUE(Edit(dialog, "eKeys")->isReadOnly());
}

TEST_F(SettingsDialogTest, AdvancedDialogReportsAChangeOnlyWhenThereIsOne) {
  // Each case loads Charset and Dialect, optionally edits the dialog, passes Accepted to Take and
  // expects Changed back. ShownCharset and ShownDialect are what the combos must display right
  // after Load.
  struct TCase {
    const char* Name;
    QString Charset;
    int Dialect;
    bool Accepted;
    std::function<void(TfrmAdvanced&)> Edit;
    bool Changed;
    QString ShownCharset, ShownDialect;
  };
  const TCase cases[] = {
      {"OK without a change", "WIN1252", 3, true, {}, false, "WIN1252", "3"},
      {"Cancel after a change", "WIN1252", 3, false,
       [](TfrmAdvanced& d) { d.findChild<QLineEdit*>("eDBName")->setText("x.fdb"); }, false, "WIN1252", "3"},
      {"OK after a change", "WIN1252", 3, true,
       [](TfrmAdvanced& d) { d.findChild<QComboBox*>("cbDialect")->setCurrentText("1"); }, true, "WIN1252", "3"},
      // Values the lists lack are kept as they are, not replaced by the first entries.
      {"unknown values", "UTF8", 0, true, {}, false, "UTF8", "0"},
      {"charset in other case", "win1252", 3, true, {}, false, "WIN1252", "3"},
      {"unknown charset, dialect changed", "UTF8", 1, true,
       [](TfrmAdvanced& d) { d.findChild<QComboBox*>("cbDialect")->setCurrentText("3"); }, true, "UTF8", "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmAdvanced dialog;
    QString db = "medical.fdb", charset = c.Charset, lib = "libfbclient.so.2";
    int dialect = c.Dialect;
    // Load fills the dialog from these four variables, and Take writes them back only when it
    // reports a change.
    dialog.Load(db, charset, dialect, lib);
    EXPECT_EQ(dialog.findChild<QComboBox*>("cbCharset")->currentText(), c.ShownCharset);
    EXPECT_EQ(dialog.findChild<QComboBox*>("cbDialect")->currentText(), c.ShownDialect);
    if (c.Edit) c.Edit(dialog);
    EXPECT_EQ(dialog.Take(c.Accepted, db, charset, dialect, lib), c.Changed);
    // Without a change, charset and dialect keep exactly what was loaded; with one, they hold the
    // combos' current texts, so "UTF8" stays "UTF8" while the dialect becomes 3.
    if (!c.Changed) {
      EXPECT_EQ(charset, c.Charset);
      EXPECT_EQ(dialect, c.Dialect);
    } else {
      EXPECT_EQ(charset, dialog.findChild<QComboBox*>("cbCharset")->currentText());
      EXPECT_EQ(QString::number(dialect), dialog.findChild<QComboBox*>("cbDialect")->currentText());
    }
  }
}

TEST_F(SettingsDialogTest, DoubleClickOnTheInfoLineEditsTheAdvancedValuesAndOkSavesThem) {
  TfrmProperties form(FPrompts);
  form.show();
  QLabel* info = form.findChild<QLabel*>("lInfo");
  // The advanced dialog is modal: the person's answer comes once it is open.
  QTimer::singleShot(0, [] {
    // Waits until the advanced dialog is the active modal widget before editing it.
    WaitUntil([] { return qobject_cast<TfrmAdvanced*>(QApplication::activeModalWidget()) != nullptr; });
    auto* dialog = qobject_cast<TfrmAdvanced*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("eDBName")->setText("other.fdb");
    dialog->findChild<QComboBox*>("cbCharset")->setCurrentText("UNICODE_FSS");
    dialog->findChild<QPushButton*>("btnOk")->click();
  });
  // The double click lands at point (2, 2) inside the label, with its global position mapped from
  // there.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), info->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(info, &click);
  // The info line shows the new values as soon as the advanced dialog closes with OK, before the
  // main dialog is saved.
  EXPECT_EQ(info->text(), "other.fdb (Dialect 3, charset UNICODE_FSS); Library: libfbclient.so.2");
  form.findChild<QPushButton*>("btnOk")->click();
  // Pressing OK on the main dialog writes the values changed in the advanced dialog.
  const TPropertiesValues saved = ReadPropertiesValues(File());
  EXPECT_EQ(saved.DatabaseName, "other.fdb");
  EXPECT_EQ(saved.Charset, "UNICODE_FSS");
}
