#pragma once
#include "libs/TRunJournal.h"

#include <QHash>
#include <QSet>
#include <QString>

// What an earlier update run that did not succeed (cut off or failed) left done in the blocks
// it did not complete, read from its journal: the commands it finished, and in a script the
// statements it committed. It counts only for the very database that run worked on: a
// database restored since (a restore creates it anew) runs everything again.
class TResumeState {
public:
  // The command a journal record names: database update, block, place in the block, file.
  struct TCommand {
    QString Update;
    QString Block;
    int Index = 0;
    QString Name;
    QList<QPair<QString, QString>> Fields() const;
    QString Key() const;
  };

  TResumeState() = default;
  // From the last run's journal; empty when that run succeeded or worked on a database
  // created at another time than Created (ReadCreationStamp).
  static TResumeState FromJournal(const TJournalRecords& records, const QString& created);

  bool Empty() const { return FCarried.isEmpty(); }
  bool CommandDone(const TCommand& command) const { return FDone.contains(command.Key()); }
  // Whether statement Number of the script Command was committed by the earlier run.
  bool StatementCommitted(const TCommand& command, int number) const;
  // The records the next run copies into its own journal, so a run cut off again still knows.
  const TJournalRecords& Carried() const { return FCarried; }

private:
  QSet<QString> FDone;
  QHash<QString, int> FCommittedUpTo;
  QHash<QString, QSet<int>> FCommittedAlone;  // DDL committed on its own (SET AUTODDL ON)
  TJournalRecords FCarried;
};
