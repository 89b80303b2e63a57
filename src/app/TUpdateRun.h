#pragma once
#include "packages/RehearsalReport.h"
#include "packages/UpdatePlan.h"

#include <QString>
#include <functional>

class TUpdater;

// The update run, from the installed package number up to the newest the server offers: the
// run lock, the attended metadata warning, the web login, the download, the unpack, the
// installation, and the version report once installation has started; the unpack folder is
// removed, the lock released and the running flag cleared on every way out. Also the plan:
// the same login, download and unpack, then what the run would do, changing nothing. It works
// on the controller's state through the controller's operations.
class TUpdateRun {
public:
  explicit TUpdateRun(TUpdater& updater) : U(updater) {}

  // Unattended: no metadata warning, no questions about cached packages or the backup.
  void Run(bool unattended);
  TUpdatePlan Plan();
  // The plan's login, download and unpack, then the rehearsal on a copy of the database.
  TRehearsalReport Rehearse(bool keep);

private:
  void RunSteps(bool unattended);
  // Raises, with a red line, when the common folder's updates folder takes no new file.
  void RequireWritableFolder(const QString& updatesFolder);
  // Attended runs that change the metadata warn first; Abort ends the run.
  void WarnAboutMetadataChanges();
  // The web login; the account identifier (raises "Authentication error" when cancelled).
  int Login();
  // Download, unpack, install and report; true when the user refused to disconnect the others.
  bool DownloadAndInstall(int accountId, bool unattended);
  bool UnpackAndInstall(int accountId, bool unattended);
  bool InstallAndReport(int accountId, bool unattended);
  // A temporary folder this run made for the unpacked packages; raises when none can be made.
  QString NewUnpackFolder();
  // The run's journal, from the unpack on: an earlier run's left journal is made safe first,
  // and what an earlier run that did not succeed left done is taken over (resume).
  void BeginJournal();
  // The journal's end: Result "success", "failed" or "stopped"; a failure to write it is a
  // red line, never the run's error.
  void EndJournal(const QString& result, const QString& message);
  // The rehearsal before installing; raises with its summary when a command failed.
  void RehearseBeforeInstall();
  // Body, then CleanUp on every way out, with the interruptible stretch ended first: from then
  // on a close request waits for the run's end, so the clean-up is never cut short.
  void Guarded(const std::function<void()>& body, const std::function<void()>& cleanUp);

  TUpdater& U;
  QString FUnpackFolder;  // empty until this run made it
};
