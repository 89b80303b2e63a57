/*
 * Overrides the controller's four startup steps so each call is counted and then runs the test's
 * replacement when one is set, or the base step otherwise. WriteLog records every line with its
 * colour before passing it on.
 */
#include "TTestUpdater.h"

void TTestUpdater::QuietSteps() {
  OnLoadSettings = [] {};
  OnProbeDatabase = [] {};
  OnCheckForUpdates = [] {};
  // The lambda reads the field at call time, so a test can change UsersConnected() after
  // QuietSteps and the count follows.
  OnCountConnectedUsers = [this] { return FUsersConnected; };
}

void TTestUpdater::LoadSettings() {
  ++LoadSettingsCalls;
  OnLoadSettings ? OnLoadSettings() : TUpdater::LoadSettings();
}

void TTestUpdater::ProbeDatabase() {
  ++ProbeDatabaseCalls;
  OnProbeDatabase ? OnProbeDatabase() : TUpdater::ProbeDatabase();
}

void TTestUpdater::CheckForUpdates() {
  ++CheckForUpdatesCalls;
  OnCheckForUpdates ? OnCheckForUpdates() : TUpdater::CheckForUpdates();
}

int TTestUpdater::CountConnectedUsers() {
  ++CountConnectedUsersCalls;
  return OnCountConnectedUsers ? OnCountConnectedUsers() : TUpdater::CountConnectedUsers();
}

QStringList TTestUpdater::LoggedTexts() const {
  QStringList texts;
  for (const TLogEntry& entry : Logged) texts << entry.Text;
  return texts;
}

void TTestUpdater::WriteLog(const QString& text, TLogColor color, bool fileOnly) {
  // Recorded first, then passed to the base so the program's own log writing still takes place.
  Logged.append({text, color});
  TUpdater::WriteLog(text, color, fileOnly);
}
