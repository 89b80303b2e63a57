#pragma once
#include "libs/TRunJournal.h"

class TUpdater;

// "Roll back the last update": returns the installation to the state before the last update
// run (finished, failed or cut off), as its journal tells: the database from that run's
// pre-update backup (restored into a new file and swapped in), the files it moved into the
// common folder removed and the files they replaced put back, its packages gone from the
// package cache. Refuses with a clear message when there is no such run, it was rolled back
// already, its backup is missing, or another run holds the lock.
class TRunRollback {
public:
  explicit TRunRollback(TUpdater& updater) : U(updater) {}
  void Run();

private:
  void PutBackFiles(const QString& updatesFolder, const TJournalRecords& records);
  void RemoveCachedPackages(const TJournalRecords& records);
  TUpdater& U;
};
