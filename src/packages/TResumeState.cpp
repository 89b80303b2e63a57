/*
 * Rebuilds, from the journal of an earlier run that did not finish, what that run already did, so
 * the next run can skip finished commands and committed statements. FromJournal first checks that
 * the journal belongs to the same creation of the database and that the run ended neither in
 * success, warnings nor a rollback. Only then does it fill the done set, the highest committed
 * statement numbers and the DDL statements committed on their own, all keyed by TCommand::Key, and
 * collect the records a later run must carry forward.
 */
#include "packages/TResumeState.h"

namespace {

TResumeState::TCommand CommandOf(const TJournalRecord& record) {
  return {record.Value(QStringLiteral("update")), record.Value(QStringLiteral("block")),
          record.Value(QStringLiteral("index")).toInt(), record.Value(QStringLiteral("name"))};
}

}  // namespace

QList<QPair<QString, QString>> TResumeState::TCommand::Fields() const {
  return {{QStringLiteral("update"), Update},
          {QStringLiteral("block"), Block},
          {QStringLiteral("index"), QString::number(Index)},
          {QStringLiteral("name"), Name}};
}

QString TResumeState::TCommand::Key() const {
  // A command gives the same key whether it is built from a journal record or by the run itself:
  // update U, block B, index 3 and name x.sql give "U\tB\t3\tx.sql".
  return Update + QLatin1Char('\t') + Block + QLatin1Char('\t') + QString::number(Index) + QLatin1Char('\t') + Name;
}

TResumeState TResumeState::FromJournal(const TJournalRecords& records, const QString& created) {
  TResumeState state;
  // If the first record has another creation stamp, the journal came from a database that has
  // since been restored, so nothing carries over; an empty stamp is also refused.
  if (records.isEmpty() || created.isEmpty() || records.front().Value(QStringLiteral("created")) != created)
    return state;
  // Any rollback, or an end with success or warnings, means there is nothing left to resume.
  for (const TJournalRecord& record : records)
    if (record.Step == QLatin1String("rolled-back") ||
        (record.Step == QLatin1String("end") && (record.Value(QStringLiteral("result")) == QLatin1String("success") ||
                                                 record.Value(QStringLiteral("result")) == QLatin1String("warnings"))))
      return state;
  for (const TJournalRecord& record : records) {
    const QString key = CommandOf(record).Key();
    const int statement = record.Value(QStringLiteral("statement")).toInt();
    // For committed, only the highest statement number per command is kept: records for 3 and then
    // 7 leave 7, and statement 5 then counts as committed.
    if (record.Step == QLatin1String("command-done"))
      state.FDone.insert(key);
    else if (record.Step == QLatin1String("committed"))
      state.FCommittedUpTo[key] = std::max(state.FCommittedUpTo.value(key), statement);
    else if (record.Step == QLatin1String("ddl-committed"))
      state.FCommittedAlone[key].insert(statement);
    else if (record.Step != QLatin1String("dated-backup") && record.Step != QLatin1String("package") &&
             record.Step != QLatin1String("move"))
      continue;  // what a rollback needs of the earlier run goes on with the rest
    state.FCarried.append(record);
  }
  return state;
}

bool TResumeState::StatementCommitted(const TCommand& command, int number) const {
  const QString key = command.Key();
  // A key that was never seen yields 0 from value(), so only numbers up to 0 pass the first test.
  return number <= FCommittedUpTo.value(key) || FCommittedAlone.value(key).contains(number);
}
