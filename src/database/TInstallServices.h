#pragma once
#include <QString>

// The database services an installation needs around its packages. TDatabaseServices provides
// them; tests replace them to see the order of the calls.
class TInstallServices {
public:
  virtual ~TInstallServices() = default;
  // Every attachment but the caller's is closed and no new one is let in.
  virtual void ShutdownDatabase() = 0;
  // Unattended: the backup file next to the database, no questions; KeepDatedCopy keeps a dated
  // copy of it; FileName empty: the default name.
  virtual void BackupDatabase(bool unattended, bool keepDatedCopy, const QString& fileName) = 0;
  // Unattended: the restore from the file the unattended backup wrote.
  virtual void RestoreDatabase(bool unattended) = 0;
  // Restores BackupFile (empty: the unattended backup's file) into a scratch database beside the
  // live one and raises unless the copy holds the live database's metadata version, package
  // number and row counts; the scratch database is removed in every case.
  virtual void VerifyBackup(const QString& backupFile) = 0;
  virtual void BringDatabaseOnline() = 0;
};
