#include "app/ufrmMain.h"

#include "Messages.h"
#include "app/AppIconGui.h"
#include "app/InstallLogoGui.h"
#include "app/TLogPaneGui.h"
#include "app/TQtPromptsGui.h"
#include "libs/AboutBoxGui.h"
#include "libs/TFormSettingsGui.h"
#include "libs/Utilities.h"
#include "libs/UtilitiesGui.h"
#include "packages/PackageFiles.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"
#include "ui_TfrmMain.h"
#include "web/TNewVersionException.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int kClientWidth = 592;
constexpr int kClientHeight = 612;
constexpr int kStartupInterval = 200;
constexpr int kActionUpdateInterval = 100;

QString Title() { return Format(Msg::TitleFmt, {Msg::ProductName, Msg::UpdaterName}); }

// Keeps a push button in step with its action, as an action-linked button does.
void BindButton(QPushButton* button, QAction* action) {
  auto sync = [button, action] {
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
  };
  sync();
  QObject::connect(action, &QAction::changed, button, sync);
  QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : TfrmMain([](TUpdaterView& view) { return std::make_unique<TUpdater>(view); }, parent) {}

TfrmMain::TfrmMain(const TUpdaterFactory& makeUpdater, QWidget* parent)
    : QMainWindow(parent),
      FUi(std::make_unique<Ui::TfrmMain>()),
      FPrompts(std::make_unique<TFlushingPrompts>(std::make_unique<TQtPrompts>(this), [this] { FlushLogPane(); })),
      FUpdater(makeUpdater(*this)) {
  FUi->setupUi(this);
  FLogPane = new TLogPane(FUi->eLogText);
  SetUpTexts();
  SetUpImages();
  SetUpActions();

  FUi->lApp->setText(Title());
  SetUpFormSettings();
  setWindowTitle(Title());
  setWindowIcon(AppIcon());
  FUi->actAbout->setText(Format(Msg::TitleFmt, {Msg::AboutCaption, Msg::UpdaterName}));

  // Only the system menu and the close box; no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(kClientWidth, kClientHeight + FUi->MainMenu->sizeHint().height());
  LayOutNow();
  ToggleDetails();  // the log pane starts hidden
  // Centred at the height it is shown with, not at the full height it had before.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());

  SetStage(0);
  FUi->eLogText->clear();
  FUi->pCurrentProgress->hide();

  dlgAbout = new TAboutBox(this);
  dlgAbout->setObjectName(QStringLiteral("dlgAbout"));

  tIdle = new QTimer(this);
  tIdle->setObjectName(QStringLiteral("tIdle"));
  tIdle->setInterval(TUpdater::IdleRefreshMs);
  connect(tIdle, &QTimer::timeout, this, [this] { RunGuarded(Prompts(), [this] { tIdleTimer(); }); });
  tIdle->start();
  tStartup = new QTimer(this);
  tStartup->setObjectName(QStringLiteral("tStartup"));
  tStartup->setInterval(kStartupInterval);
  connect(tStartup, &QTimer::timeout, this, [this] { RunGuarded(Prompts(), [this] { tStartupTimer(); }); });
  tActions = new QTimer(this);
  tActions->setObjectName(QStringLiteral("tActions"));
  tActions->setInterval(kActionUpdateInterval);
  connect(tActions, &QTimer::timeout, this, [this] { RunGuarded(Prompts(), [this] { UpdateActions(); }); });
  tActions->start();

  UpdateActions();
  tStartup->start();
  FConstructed = true;
}

TfrmMain::~TfrmMain() {
  FS->FormDestroy();  // saved under this window's class name while it still has it
  // The widgets outlive the form's fields; no event may reach the filter on the way out.
  for (QObject* watched : {static_cast<QObject*>(FUi->pDetailsHeader), static_cast<QObject*>(FUi->lDetailsCaption),
                           static_cast<QObject*>(FUi->lblUsersConnected)})
    watched->removeEventFilter(this);
}

void TfrmMain::Start() { show(); }

void TfrmMain::SetUpFormSettings() {
  // The window's position and the "Verbose Backup/Restore" tick, in AutoSettings.config in
  // the Updater's data folder; restored when the window is shown, saved when it closes.
  FS = new TFormSettings(this);
  FS->setObjectName(QStringLiteral("FS"));
  FS->Path = AppendCharIfMissing(
                 AppendCharIfMissing(QString::fromLatin1(Msg::CompanyName), QLatin1Char(PathDelim)) + Msg::ProductName,
                 QLatin1Char(PathDelim)) +
             Msg::UpdaterName;
  FS->IniName = QString::fromLatin1(Msg::FormSettingsFileName);
  FS->Options = fspPosition;
  FS->SetStoredProperties({QStringLiteral("actShowBackRest.Checked")});
  // While the log pane is hidden the window keeps its height.
  FS->CanResize = [this] { return !FDetailsHidden; };
  FS->OnError = [this](const QString& message) { Prompts().ShowErrorBox(message); };
  FS->SetActive(true);
}

void TfrmMain::SetPrompts(std::unique_ptr<TPrompts> prompts) { FPrompts->SetInner(std::move(prompts)); }

void TfrmMain::FlagsChanged() {
  FlushLogPane();  // work began or ended: its lines are all there to read
  UpdateActions();
}

void TfrmMain::SetUpTexts() {
  auto& u = *FUi;
  u.mnuFile->setTitle(Msg::MenuFile);
  u.mnuServices->setTitle(Msg::MenuServices);
  u.mnuAdvanced->setTitle(Msg::MenuAdvanced);
  u.mnuEdit->setTitle(Msg::MenuEdit);
  u.mnuSettings->setTitle(Msg::MenuSettings);
  u.mnuView->setTitle(Msg::MenuView);
  u.mnuHelp->setTitle(Msg::MenuHelp);
  const std::pair<QAction*, const char*> captions[] = {{u.actCheck, Msg::ActCheck},
                                                       {u.actUpdate, Msg::ActUpdate},
                                                       {u.actAttendedRun, Msg::ActAttendedRun},
                                                       {u.actRehearse, Msg::ActRehearse},
                                                       {u.actBackup, Msg::ActBackup},
                                                       {u.actRestore, Msg::ActRestore},
                                                       {u.actBackupRestore, Msg::ActBackupRestore},
                                                       {u.actOnline, Msg::ActOnline},
                                                       {u.actShutdown, Msg::ActShutdown},
                                                       {u.actResetPackage, Msg::ActResetPackage},
                                                       {u.actRollback, Msg::ActRollback},
                                                       {u.actClearCache, Msg::ActClearCache},
                                                       {u.actProperties, Msg::ActProperties},
                                                       {u.actExit, Msg::ActExit},
                                                       {u.HelpContents, Msg::ActHelpContents},
                                                       {u.actShowDetails, Msg::ActShowDetails},
                                                       {u.actShowBackRest, Msg::ActShowBackRest},
                                                       {u.actCopy, Msg::ActCopy},
                                                       {u.actSelectAll, Msg::ActSelectAll}};
  for (const auto& [action, caption] : captions) action->setText(caption);
  u.HelpContents->setShortcut(QKeySequence(Qt::Key_F1));
  u.actCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  u.actSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

  u.gbSettings->setTitle(Msg::GroupSettings);
  u.gbVersion->setTitle(Msg::GroupVersion);
  u.gbUpdate->setTitle(Msg::GroupUpdate);
  u.lHVFolderCaption->setText(Msg::LabelHVFolder);
  u.lMedicalCaption->setText(Msg::LabelMedical);
  u.lEditionCaption->setText(Msg::LabelEdition);
  u.lblUsersConnected->setText(Msg::LabelUsersConnected);
  u.lPkgCaption->setText(Msg::LabelPackage);
  u.lMetaCaption->setText(Msg::LabelMetadata);
  u.lProgressBarCaption->setText(Msg::ProgressCaption);
  const char* stages[] = {Msg::StagePrepare, Msg::StageDownload, Msg::StageUnpack, Msg::StageInstall};
  QLabel* digits[] = {u.lStageNo1, u.lStageNo2, u.lStageNo3, u.lStageNo4};
  QFont digitFont = font();
  digitFont.setBold(true);
  digitFont.setPixelSize(21);
  for (int n = 1; n <= 4; ++n) {
    StageLabel(n)->setText(stages[n - 1]);
    digits[n - 1]->setText(QString::number(n));
    digits[n - 1]->setFont(digitFont);
  }
  u.lDetailsCaption->setText(Msg::DetailsCaption);
  u.Button1->setText(Msg::DetailsCaption);

  QFont formFont(QStringLiteral("Tahoma"));
  formFont.setPointSize(8);
  setFont(formFont);
  QFont titleFont(QStringLiteral("Arial"));
  titleFont.setBold(true);
  titleFont.setPixelSize(19);
  u.lApp->setFont(titleFont);
  for (QLabel* digit : digits) digit->setFont(digitFont);

  // "Users connected:" reads as a link.
  QFont linkFont = u.lblUsersConnected->font();
  linkFont.setUnderline(true);
  u.lblUsersConnected->setFont(linkFont);
  QPalette linkPalette = u.lblUsersConnected->palette();
  linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
  u.lblUsersConnected->setPalette(linkPalette);
  u.lblUsersConnected->setCursor(Qt::PointingHandCursor);
}

void TfrmMain::SetUpActions() {
  auto& u = *FUi;
  auto guarded = [this](QAction* action, void (TfrmMain::*handler)()) {
    connect(action, &QAction::triggered, this,
            [this, handler] { RunGuarded(Prompts(), [this, handler] { (this->*handler)(); }); });
  };
  auto command = [this](QAction* action, void (TUpdater::*operation)()) {
    connect(action, &QAction::triggered, this,
            [this, operation] { RunGuarded(Prompts(), [this, operation] { ((*FUpdater).*operation)(); }); });
  };
  command(u.actCheck, &TUpdater::Check);
  connect(u.actUpdate, &QAction::triggered, this,
          [this] { RunGuarded(Prompts(), [this] { FUpdater->RunUpdate(true); }); });
  connect(u.actAttendedRun, &QAction::triggered, this,
          [this] { RunGuarded(Prompts(), [this] { FUpdater->RunUpdate(false); }); });
  // The report is written to the log; the copy is never kept from the window.
  connect(u.actRehearse, &QAction::triggered, this,
          [this] { RunGuarded(Prompts(), [this] { FUpdater->RehearseUpdate(false); }); });
  command(u.actBackup, &TUpdater::BackupCommand);
  command(u.actRestore, &TUpdater::RestoreCommand);
  command(u.actBackupRestore, &TUpdater::BackupRestoreCycle);
  command(u.actOnline, &TUpdater::OnlineCommand);
  command(u.actShutdown, &TUpdater::ShutdownCommand);
  connect(u.actShowBackRest, &QAction::toggled, this, [this](bool checked) { FUpdater->SetVerboseBackup(checked); });
  command(u.actResetPackage, &TUpdater::ResetPackageNumber);
  command(u.actRollback, &TUpdater::RollbackLastRun);
  command(u.actClearCache, &TUpdater::ClearCache);
  guarded(u.actProperties, &TfrmMain::actPropertiesExecute);
  guarded(u.actAbout, &TfrmMain::actAboutExecute);
  guarded(u.HelpContents, &TfrmMain::HelpContentsExecute);
  guarded(u.actShowDetails, &TfrmMain::ToggleDetails);
  connect(u.actExit, &QAction::triggered, this, [this] { close(); });
  connect(u.actCopy, &QAction::triggered, u.eLogText, &QTextEdit::copy);
  connect(u.actSelectAll, &QAction::triggered, this, [this] {
    FlushLogPane();  // all of the log, also the lines that wait for the next batch
    FUi->eLogText->selectAll();
  });
  connect(u.eLogText, &QTextEdit::copyAvailable, this, [this] { UpdateActions(); });
  u.eLogText->setUndoRedoEnabled(false);  // a read-only log needs no undo history growing per line

  BindButton(u.btnExit, u.actExit);
  BindButton(u.btnSettings, u.actProperties);
  BindButton(u.btnStart, u.actUpdate);
  BindButton(u.btnCheck, u.actCheck);
  // A focused button takes Enter (and Space) itself; only Enter elsewhere presses Start.
  for (QPushButton* button : {u.btnExit, u.btnSettings, u.btnStart, u.btnCheck, u.Button1})
    button->setAutoDefault(true);
  u.btnStart->setDefault(true);
  connect(u.Button1, &QPushButton::clicked, this, [this] { RunGuarded(Prompts(), [this] { ToggleDetails(); }); });

  pmLog = new QMenu(this);
  pmLog->setObjectName(QStringLiteral("pmLog"));
  pmLog->addAction(u.actCopy);
  pmLog->addAction(u.actSelectAll);
  u.eLogText->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(u.eLogText, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    UpdateActions();
    pmLog->exec(FUi->eLogText->viewport()->mapToGlobal(at));
  });

  u.pDetailsHeader->installEventFilter(this);
  u.lDetailsCaption->installEventFilter(this);
  u.lblUsersConnected->installEventFilter(this);
}

void TfrmMain::SetUpImages() {
  QStyle* s = style();
  // ilMain: index 0 "details shown", 1 "details hidden"; then the work actions' images.
  ilMain = {s->standardIcon(QStyle::SP_ArrowUp),
            s->standardIcon(QStyle::SP_ArrowDown),
            s->standardIcon(QStyle::SP_BrowserReload),
            s->standardIcon(QStyle::SP_MediaPlay),
            s->standardIcon(QStyle::SP_DriveHDIcon),
            s->standardIcon(QStyle::SP_FileDialogDetailedView),
            s->standardIcon(QStyle::SP_DialogCloseButton),
            s->standardIcon(QStyle::SP_DialogHelpButton),
            s->standardIcon(QStyle::SP_MessageBoxInformation),
            s->standardIcon(QStyle::SP_TrashIcon)};
  FUi->actCheck->setIcon(ilMain[2]);
  FUi->actUpdate->setIcon(ilMain[3]);
  FUi->actBackup->setIcon(ilMain[4]);
  FUi->actProperties->setIcon(ilMain[5]);
  FUi->actExit->setIcon(ilMain[6]);
  FUi->HelpContents->setIcon(ilMain[7]);
  FUi->actAbout->setIcon(ilMain[8]);
  FUi->actClearCache->setIcon(ilMain[9]);
  FUi->iInstallLogo->setPixmap(DrawInstallLogo(128));
}

void TfrmMain::UpdateActions() {
  auto& u = *FUi;
  const TUpdater& updater = *FUpdater;
  const bool idle = !updater.Busy();
  const bool work = updater.Ready() && idle;
  const bool update = work && updater.PackagesAvailable();
  for (QAction* a : {u.actCheck, u.actBackup, u.actRestore, u.actBackupRestore, u.actOnline, u.actShutdown,
                     u.actResetPackage, u.actRollback})
    a->setEnabled(work);
  u.actUpdate->setEnabled(update);
  u.actAttendedRun->setEnabled(update);
  u.actRehearse->setEnabled(update);
  u.actClearCache->setEnabled(idle && QFileInfo(PackageCacheFolder()).isDir());
  u.actProperties->setEnabled(idle);
  u.actExit->setEnabled(idle);
  for (QAction* a : {u.actAbout, u.HelpContents, u.actShowDetails, u.actShowBackRest}) a->setEnabled(true);
  u.actCopy->setEnabled(u.eLogText->textCursor().hasSelection());
  u.actSelectAll->setEnabled(!u.eLogText->document()->isEmpty());
}

void TfrmMain::tStartupTimer() {
  // Runs once, on the first tick after construction finished with the window on screen.
  if (!FConstructed || !isVisible()) return;
  tStartup->stop();
  RunStartup();
}

void TfrmMain::tIdleTimer() {
  // A tick that comes while the last one still waits (database, error box) is skipped.
  if (!FUpdater->Ready() || FUpdater->Busy() || FIdleTickRunning) return;
  const QScopedValueRollback<bool> running(FIdleTickRunning, true);
  FUpdater->RefreshUsers();
  // While the count fails it is tried less often; each try may wait for the connect timeout.
  if (tIdle->interval() != FUpdater->IdleRefreshInterval()) tIdle->setInterval(FUpdater->IdleRefreshInterval());
}

void TfrmMain::RunStartup() {
  try {
    FUpdater->RunStartup();
  } catch (const TNewVersionException&) {
    close();  // the controller set CloseConfirmed: no question
    return;
  }
  // Start, once there is something to start, takes the focus from the button that had it
  // (Exit, the first in the tab order), so that Enter and Space start the update.
  QWidget* focused = focusWidget();
  if (FUi->btnStart->isEnabled() && (!focused || qobject_cast<QPushButton*>(focused))) FUi->btnStart->setFocus();
}

bool TfrmMain::ShowSettingsDialog() { return FUpdater->EditSettings(); }

void TfrmMain::lblUsersConnectedClick() { FUpdater->ShowConnectedUsers(); }

void TfrmMain::actPropertiesExecute() {
  if (ShowSettingsDialog()) RunStartup();
}

void TfrmMain::actAboutExecute() { dlgAbout->Execute(Prompts()); }

QString TfrmMain::HelpTopic() const {
  QWidget* active = QApplication::activeWindow();
  return active && !active->windowTitle().isEmpty() ? QString(Msg::UpdaterName) : QString(Msg::HelpMainPage);
}

void TfrmMain::HelpContentsExecute() { ShowHelpSearch(Prompts(), HelpTopic()); }

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (FUpdater->CloseConfirmed()) {
    event->accept();
    return;
  }
  event->ignore();
  RunGuarded(Prompts(), [this, event] {
    UpdateActions();
    if (!FUi->actExit->isEnabled()) return;  // an update run or a service is in progress
    if (Prompts().MessageDlg(Format(Msg::CloseConfirmFmt, {Msg::UpdaterName}), TMsgDlgType::mtConfirmation,
                             mbOK | mbCancel, mbCancel) == mrOk)
      event->accept();
  });
}

void TfrmMain::CloseRequested() {
  // Open boxes and dialogs end as cancelled, so the handler that opened them can end too.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  // Enter that no control took presses the default button, as in a dialog (a focused push
  // button takes its own Enter). The log pane keeps its own keys.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FUi->btnStart->isEnabled() &&
      !FUi->eLogText->hasFocus()) {
    FUi->btnStart->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched == FUi->pDetailsHeader || watched == FUi->lDetailsCaption)) {
    RunGuarded(Prompts(), [this] { ToggleDetails(); });
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && watched == FUi->lblUsersConnected) {
    RunGuarded(Prompts(), [this] {
      if (!FUpdater->Busy()) lblUsersConnectedClick();
    });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}
