/*
 * Builds the settings dialog on a generated UI, fills its controls from the settings file at
 * construction and writes them back on OK. Buttons mirror QActions, and every action handler, OK
 * and the info double-click run through Guarded, which passes them to RunGuarded with the Prompts
 * object. The four advanced database values have no controls here: they live in fields, Values()
 * merges them with the controls, and UpdateInfo shows them in the grey info line. The
 * constructor's order matters, since FormCreate ends in UpdateInfo, which uses actTest from
 * SetUpActions.
 */
#include "config/ufrmProperties.h"

#include "Messages.h"
#include "config/ufrmAdvancedDB.h"
#include "libs/TPrompts.h"
#include "libs/UtilitiesGui.h"
#include "platform/Format.h"
#include "ui_TfrmProperties.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

namespace {

// Keeps a push button in step with its action, as an action-linked button does.
void BindButton(QAbstractButton* button, QAction* action) {
  // Text is copied only when the action has some, so the browse actions, whose captions are empty,
  // leave their buttons' own text alone.
  auto sync = [button, action] {
    if (!action->text().isEmpty()) button->setText(action->text());
    button->setEnabled(action->isEnabled());
    button->setToolTip(action->toolTip());
  };
  // Applied once now and again on every QAction::changed, so disabling the action also disables
  // the button.
  sync();
  QObject::connect(action, &QAction::changed, button, sync);
  // The action is the connection's context, so the link ends when the action is destroyed.
  QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

// A filter of the form "Text|pattern|Text|pattern" as the file dialog takes it.
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Walks description and pattern pairs, and a last part without its pattern is dropped: "Setup
  // (*.ini)|*.ini|All Files (*.*)|*.*" gives "Setup (*.ini);;All Files (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    // "All Files (*.*)" names every file, also those without an extension.
    if (parts[i + 1] == QLatin1String("*.*")) text.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
    filters << text;
  }
  return filters.join(QLatin1String(";;"));
}

// Where the network browse starts: the first folder that holds network mounts.
QString NetworkFolder() {
  for (const char* folder : {"/net", "/mnt", "/media"})
    if (QFileInfo(QString::fromLatin1(folder)).isDir()) return QString::fromLatin1(folder);
  return QDir::rootPath();
}

}  // namespace

TfrmProperties::TfrmProperties(TPrompts& prompts, QWidget* parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TfrmProperties>()), FPrompts(prompts) {
  // setupUi must run first, because every later step reaches the controls through FUi.
  FUi->setupUi(this);
  SetUpTexts();
  SetUpActions();
  FUi->pCommon->setVisible(false);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  FormCreate();
}

// Removes the filter installed in SetUpTexts, so lInfo no longer sends its events to this object's
// eventFilter once the dialog is being destroyed.
TfrmProperties::~TfrmProperties() { FUi->lInfo->removeEventFilter(this); }

void TfrmProperties::SetUpTexts() {
  auto& u = *FUi;
  u.pcMain->setTabText(0, Msg::PropertiesPage);
  u.gbUpdate->setTitle(Msg::PropertiesGroupUpdate);
  u.gbFirebird->setTitle(Msg::PropertiesGroupFirebird);
  u.gbHalvera->setTitle(Msg::PropertiesGroupHalvera);
  u.lURL->setText(Msg::PropertiesURL);
  u.lDownloadPath->setText(Msg::PropertiesDownloadLink);
  u.lProxy->setText(Msg::PropertiesProxy);
  u.eProxy->setPlaceholderText(Msg::PropertiesProxyPlaceholder);
  u.eProxy->setToolTip(Msg::PropertiesProxyHint);
  u.lProxyPassword->setText(Msg::PropertiesProxyPassword);
  u.cbEmpty->setText(Msg::PropertiesCheckEmpty);
  u.cbVerifyBackup->setText(Msg::PropertiesVerifyBackup);
  u.cbRehearse->setText(Msg::PropertiesRehearse);
  u.cbUseGbak->setText(Msg::PropertiesUseGbak);
  u.lFBPath->setText(Msg::PropertiesFBPath);
  u.lHVDBFolder->setText(Msg::PropertiesCommonFolder);
  u.lDatabaseHeading->setText(Msg::PropertiesDatabaseHeading);
  u.lDBPath->setText(Msg::PropertiesPath);
  u.lUser->setText(Msg::PropertiesUser);
  u.lPassword->setText(Msg::PropertiesPassword);
  u.btnOk->setText(Msg::PropertiesOK);
  u.btnCancel->setText(Msg::PropertiesCancel);
  for (QLabel* label :
       {u.lURL, u.lDownloadPath, u.lProxy, u.lProxyPassword, u.lFBPath, u.lHVDBFolder, u.lDBPath, u.lUser, u.lPassword})
    label->setMinimumWidth(70);
  u.eURL->setMinimumWidth(280);
  // The advanced values in grey; a double-click opens their dialog.
  QPalette grey = u.lInfo->palette();
  // The grey is the palette's disabled text colour, so it follows the current style.
  grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
  u.lInfo->setPalette(grey);
  u.lInfo->installEventFilter(this);
  QPalette red = u.lUnreadable->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  u.lUnreadable->setPalette(red);
  u.lUnreadable->setVisible(false);
}

void TfrmProperties::SetUpActions() {
  // Each action is parented to the dialog and added to it, which keeps its shortcut active in this
  // window; a trigger runs the handler through Guarded.
  auto make = [this](const char* name, const char* caption, const char* hint, void (TfrmProperties::*handler)()) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QString::fromUtf8(hint));
    connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    addAction(action);
    return action;
  };
  actTest = make("actTest", Msg::PropertiesTest, "", &TfrmProperties::actTestExecute);
  actImport = make("actImport", Msg::PropertiesImport, Msg::PropertiesImportHint, &TfrmProperties::actImportExecute);
  actBrowseCmn = make("actBrowseCmn", "", Msg::PropertiesBrowseCmnHint, &TfrmProperties::actBrowseCmnExecute);
  actBrowseNetwork =
      make("actBrowseNetwork", "", Msg::PropertiesBrowseNetHint, &TfrmProperties::actBrowseNetworkExecute);
  HelpContents = make("HelpContents", Msg::PropertiesHelp, "", &TfrmProperties::HelpContentsExecute);
  HelpContents->setShortcut(QKeySequence(Qt::Key_F1));
  HelpContents->setShortcutContext(Qt::WindowShortcut);
  auto& u = *FUi;
  BindButton(u.btnTest, actTest);
  BindButton(u.btnImport, actImport);
  BindButton(u.sbBrowseCmn, actBrowseCmn);
  BindButton(u.sbBrowseNet, actBrowseNetwork);
  BindButton(u.btnHelp, HelpContents);
  // OK is not an action but still goes through Guarded, so an error from the save is shown while
  // the dialog stays open.
  connect(u.btnOk, &QPushButton::clicked, this, [this] { Guarded(&TfrmProperties::btnOkClick); });
  connect(u.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The Test action follows the five values it needs.
  for (QLineEdit* edit : {u.eDBPath, u.eUser, u.ePassword})
    connect(edit, &QLineEdit::textChanged, this, [this] { actTestUpdate(); });
}

void TfrmProperties::Guarded(void (TfrmProperties::*handler)()) {
  RunGuarded(FPrompts, [this, handler] { (this->*handler)(); });
}

void TfrmProperties::FormCreate() {
  setWindowTitle(Format(Msg::TitleFmt, {Msg::ProductName, Msg::UpdaterName}));
  FFileName = PropertiesFileName();
  // Values that could not be read arrive as fallbacks and are listed in Unreadable, which OK later
  // asks about.
  const TPropertiesValues v = ReadPropertiesValues(FFileName);
  auto& u = *FUi;
  u.eURL->setText(v.URL);
  u.eDownloadPath->setText(v.DownloadPath);
  u.eProxy->setText(v.Proxy);
  u.eProxyPassword->setText(v.ProxyPassword);
  u.eFBPath->setText(v.FBPath);
  u.cbUseGbak->setChecked(v.UseGbak);
  u.cbEmpty->setChecked(v.CheckEmpty);
  u.cbVerifyBackup->setChecked(v.VerifyBackup);
  u.cbRehearse->setChecked(v.Rehearse);
  u.eHVDBFolder->setText(v.HVDBFolder);
  u.eDBPath->setText(v.DBPath);
  u.eUser->setText(v.User);
  u.ePassword->setText(v.Password);
  // The advanced values stay in fields until the advanced dialog changes them.
  FDatabaseName = v.DatabaseName;
  FDialect = v.Dialect;
  FCharset = v.Charset;
  FLibraryName = v.LibraryName;
  FUnreadable = v.Unreadable;
  if (!FUnreadable.isEmpty()) {
    u.lUnreadable->setText(Msg::PropertiesUnreadableTitle + QStringLiteral("\n") + FUnreadable.join(QLatin1Char('\n')));
    u.lUnreadable->setVisible(true);
  }
  // Fills the info line from the values just loaded and sets whether Test is enabled.
  UpdateInfo();
}

void TfrmProperties::SetCommonFolderVisible(bool visible) { FUi->pCommon->setVisible(visible); }

TPropertiesValues TfrmProperties::Values() const {
  const auto& u = *FUi;
  TPropertiesValues v;
  v.URL = u.eURL->text();
  v.DownloadPath = u.eDownloadPath->text();
  v.Proxy = u.eProxy->text();
  v.ProxyPassword = u.eProxyPassword->text();
  v.FBPath = u.eFBPath->text();
  v.UseGbak = u.cbUseGbak->isChecked();
  v.CheckEmpty = u.cbEmpty->isChecked();
  v.VerifyBackup = u.cbVerifyBackup->isChecked();
  v.Rehearse = u.cbRehearse->isChecked();
  v.HVDBFolder = u.eHVDBFolder->text();
  v.DBPath = u.eDBPath->text();
  v.User = u.eUser->text();
  v.Password = u.ePassword->text();
  v.DatabaseName = FDatabaseName;
  v.Dialect = FDialect;
  v.Charset = FCharset;
  v.LibraryName = FLibraryName;
  return v;
}

void TfrmProperties::UpdateInfo() {
  // Rebuilt from Values(), so after an advanced edit the line shows the new fields together with
  // the current control texts.
  FUi->lInfo->setText(PropertiesInfoText(Values()));
  actTestUpdate();
}

// Any answer but Yes leaves the dialog open and the file untouched; accept is reached only after a
// save that did not throw.
void TfrmProperties::btnOkClick() {
  // Values that could not be read are shown as fallbacks: they replace the file's only when
  // the user says so.
  if (!FUnreadable.isEmpty() &&
      FPrompts.MessageDlg(Format(Msg::PropertiesReplaceUnreadableFmt, {FUnreadable.join(QLatin1Char('\n'))}),
                          TMsgDlgType::mtWarning, mbYes | mbNo, mbNo) != mrYes)
    return;
  // A failed save raises: the dialog stays open and the error box shows why.
  SavePropertiesValues(FFileName, Values());
  accept();
}

// Runs on every edit of the path, user and password fields and after UpdateInfo, so Test is
// enabled only while CanTestConnection accepts the current values.
void TfrmProperties::actTestUpdate() { actTest->setEnabled(CanTestConnection(Values())); }

// The connection test returns its outcome as text, which is shown in an information box titled
// like the dialog.
void TfrmProperties::actTestExecute() {
  const QString text = TestPropertiesConnection(Values());
  FPrompts.MessageDlg(text, TMsgDlgType::mtInformation, mbOK, mbOK, windowTitle());
}

void TfrmProperties::actImportExecute() {
  // The chooser starts at the legacy INI's name in the current folder.
  const QString start = QDir::current().absoluteFilePath(QString::fromLatin1(Msg::LegacyIniFileName));
  const QString file = FPrompts.GetOpenFileName(Msg::ImportDialogTitle, start, QtFilter(Msg::ImportDialogFilter));
  if (file.isEmpty()) return;
  TPropertiesValues v = Values();
  // Only the common folder and the database path are taken from the import. The other fields keep
  // what was typed, and a failed import changes nothing.
  if (!ImportLegacyIni(file, v)) return;
  FUi->eHVDBFolder->setText(v.HVDBFolder);
  FUi->eDBPath->setText(v.DBPath);
}

void TfrmProperties::actBrowseCmnExecute() {
  // The action's tool tip serves as the chooser's title, with a default title when the tip is
  // empty.
  const QString hint = actBrowseCmn->toolTip();
  const QString folder = FPrompts.GetExistingDirectory(hint.isEmpty() ? QString(Msg::BrowseFolderDefaultTitle) : hint,
                                                       FUi->eHVDBFolder->text());
  if (!folder.isEmpty()) FUi->eHVDBFolder->setText(folder);
}

void TfrmProperties::actBrowseNetworkExecute() {
  // Starts at NetworkFolder rather than at the field's folder, and is titled with the field's tool
  // tip.
  const QString folder = FPrompts.GetExistingDirectory(FUi->eHVDBFolder->toolTip(), NetworkFolder());
  if (!folder.isEmpty()) FUi->eHVDBFolder->setText(folder);
}

void TfrmProperties::lInfoDblClick() {
  // Execute replaces the four fields only on OK with a change, so the info line is rebuilt only
  // then.
  if (TfrmAdvanced::Execute(this, FDatabaseName, FCharset, FDialect, FLibraryName)) UpdateInfo();
}

void TfrmProperties::HelpContentsExecute() {
  const int page = FUi->pcMain->currentIndex();
  ShowHelpSearch(FPrompts, Format(Msg::PropertiesHelpTopicFmt, {page < 0 ? QString() : FUi->pcMain->tabText(page)}));
}

bool TfrmProperties::eventFilter(QObject* watched, QEvent* event) {
  // Only double-clicks on lInfo are handled here; returning true keeps the label from handling
  // them too.
  if (watched == FUi->lInfo && event->type() == QEvent::MouseButtonDblClick) {
    Guarded(&TfrmProperties::lInfoDblClick);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
