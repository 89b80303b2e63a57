#pragma once
#include "libs/TRunJournal.h"

#include <QString>

class TUpdater;

// What every start does about an update run that did not end: when the journal of a run is
// still there and its lock is not alive (the process is gone, or the lock went stale), says so
// in red, naming host, user, start and the last step, and makes the installation safe before
// anything else: the database moved aside by a restore that was cut off is put back (the
// partial file kept under another name), the database that run shut down is brought online,
// its unpack folder is removed, and the journal ends as the last run's ("interrupted"), so
// the next update resumes from it. When the database could not be put back or brought online,
// the journal stays: every start tries again, and no update run starts meanwhile.
class TRunRecovery {
public:
  explicit TRunRecovery(TUpdater& updater) : U(updater) {}

  // LockHeld: the caller holds the run lock already (an update run about to start its own
  // journal). The red lines written, also kept by the controller for the status; empty when
  // there was no interrupted run.
  QStringList Run(bool lockHeld);

  // The step of a record as the person reads it: the step and its fields.
  static QString Describe(const TJournalRecord& record);

private:
  void Recover(const QString& updatesFolder, const TJournalRecords& records, QStringList& lines);
  void Say(QStringList& lines, const QString& text);
  TUpdater& U;
};
