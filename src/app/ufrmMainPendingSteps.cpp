// Steps and commands of the main window that other parts of the program provide.
// Each is replaced by its real implementation in its own folder; until then it does nothing.
#include "app/ufrmMain.h"

bool TfrmMain::ShowSettingsDialog() { return false; }

void TfrmMain::RunUpdate(bool) {}

void TfrmMain::actBackupExecute() {}

void TfrmMain::actRestoreExecute() {}

void TfrmMain::actBackupRestoreExecute() {}

void TfrmMain::actOnlineExecute() {}

void TfrmMain::actShutdownExecute() {}

void TfrmMain::actResetPackageExecute() {}

void TfrmMain::lblUsersConnectedClick() {}
