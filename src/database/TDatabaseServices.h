#pragma once
#include "database/TInstallServices.h"
#include "database/TScratchCopy.h"
#include "libs/TOperationHost.h"
#include "libs/TRunLockScope.h"
#include "libs/TScratchMark.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class TFbDatabase;
class TFbService;
class TFileCopies;

// The database services: backup, restore, the backup/restore cycle, shutdown and online, and
// the connected-users list, each through the server's services manager (or an attachment of
// its own for the list) with the connection parameters of Database. The menu commands add
// their questions, take the installation's run lock and show the completion box; installation
// calls the unattended operations (TInstallServices). While a service works the host's
// ServiceRunning flag is set, so the database commands grey out and a close request waits.
class TDatabaseServices : public TInstallServices {
public:
  TDatabaseServices(TOperationHost& host, TRunLockScope& lock, TFbDatabase& database, TFileCopies& copies);

  // "Verbose Backup/Restore": the service reports every step, into the run log file.
  bool VerboseBackup() const { return FVerboseBackup; }
  void SetVerboseBackup(bool value) { FVerboseBackup = value; }
  // The updates folder where scratch databases are marked while they exist (TScratchMark);
  // empty marks nothing.
  void SetScratchMarkFolder(const QString& folder) { FScratchMarkFolder = folder; }

  // Backs up the database through the server (the dialog and question only when attended
  // without a file name); raises "Backup canceled" or the server's error.
  void BackupDatabase(bool unattended, bool keepDatedCopy, const QString& fileName) override;
  // Restores the database from its backup; unattended from the default backup file. Unattended
  // on this computer, the live file is moved aside first and put back when the restore fails
  // (the failed file kept under another name); it is refused while another attachment exists
  // or when the backup before saved no copy of the database.
  void RestoreDatabase(bool unattended) override;
  // The test restore of a fresh backup, compared with the live database (shut down, so its
  // counts hold still); raises with what differed. Never touches the live file or the backup.
  void VerifyBackup(const QString& backupFile) override;
  // An online backup of the live database into a backup file of its own and its restore into
  // a scratch database beside the live one (TScratchCopy); the live file, its usual backup and
  // its plain copy are not touched. On failure whatever was made is removed before the error
  // goes on.
  TScratchCopy MakeScratchCopy();
  // Drops the scratch database and removes the backup file; whatever stays is a red line.
  // True when both are gone. Never raises.
  bool RemoveScratchCopy(const TScratchCopy& copy);
  // The scratch copy stays on purpose: its mark goes.
  static void KeepScratchCopy(const TScratchCopy& copy);
  // Drops the scratch databases and removes the backup files that checks and rehearsals of
  // this computer left when they were cut off, saying so; what cannot go stays marked for the
  // next start. Never raises.
  void RemoveLeftScratch();
  // The forced shutdown; never raises.
  void ShutdownDatabase() override;
  // Raises only when the services manager cannot be reached.
  void BringDatabaseOnline() override;

  // The menu commands: their questions, the operation under the run lock, and the completion box.
  void BackupCommand();
  void RestoreCommand();
  void BackupRestoreCycle();
  void ShutdownCommand();
  void OnlineCommand();
  // Rollback: restores Backup into a new file beside the database, then, with every user off,
  // swaps it in and keeps the current file under a dated name; online again on every way out.
  // Only where the database server is this computer.
  void ReplaceWithBackup(const QString& backup);
  // The connected-users list, read over an attachment of its own.
  void ShowConnectedUsers();
  // After a failed or cut-off restore: the failed file set aside under a dated name, the
  // moved-aside database back in place; says what it did in red and never raises.
  void PutBack(const QString& aside, const QString& path);

private:
  // Copies with progress while ServiceRunning is set; the error's message, empty on success.
  QString CopyFileForService(const QString& source, const QString& target);
  // Runs Body on an attached service with ServiceRunning set and the progress showing
  // Caption; on every exit clears the flag and detaches.
  void RunService(TFbService& service, const char* caption, const std::function<void()>& body);
  // Raises unless this program's attachment is the only one of the database.
  void RequireNoOtherAttachment(const QString& path);
  // Moves a leftover moved-aside file out of the way under a dated name, saying so.
  void KeepLeftover(const QString& aside);
  // Restores Backup into the new database Scratch through Service, with Caption on the bar.
  void RestoreIntoScratch(TFbService& service, const QString& backup, const QString& scratch, const char* caption);
  // Drops the scratch database Copy points at (removing its file when this computer is the
  // server and the server could not); a scratch database left behind is a red line. Never raises.
  // True when the scratch database is gone.
  bool DropScratch(TFbDatabase& copy, const QString& server, const QString& scratch, bool restored);
  // A database object with ibDB's library, login and dialect, pointed at Name.
  void ConfigureLikeLive(TFbDatabase& database, const QString& name) const;
  // Runs Body with ServiceRunning set: a close request waits until it has ended.
  void AsService(const std::function<void()>& body);
  // One output line: the estimate shown on the bar a few times a second, the line into the
  // log file only.
  void ServiceTextNotify(const QString& line, const char* caption, int estimate);

  TOperationHost& FHost;
  TRunLockScope& FLock;
  TFbDatabase& ibDB;
  TFileCopies& FCopies;
  bool FVerboseBackup = false;
  QString FScratchMarkFolder;
  bool FOriginalCopySaved = false;  // the last backup saved a plain copy of the database
  QElapsedTimer FProgressShown;
};
