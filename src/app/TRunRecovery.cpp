#include "app/TRunRecovery.h"

#include "Messages.h"
#include "app/TRunLock.h"
#include "app/TUpdater.h"
#include "config/UpdaterSettings.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFileInfo>
#include <QSysInfo>

namespace {

// The index of the last record with Step, -1 when there is none.
qsizetype LastOf(const TJournalRecords& records, const QString& step) {
  for (qsizetype i = records.size() - 1; i >= 0; --i)
    if (records[i].Step == step) return i;
  return -1;
}

}  // namespace

QString TRunRecovery::Describe(const TJournalRecord& record) {
  QStringList fields;
  for (const auto& [key, value] : record.Fields)
    if (!value.isEmpty()) fields << key + QLatin1Char('=') + value;
  return fields.isEmpty() ? record.Step : record.Step + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + ')';
}

void TRunRecovery::Say(QStringList& lines, const QString& text) {
  U.WriteLog(text, TLogColor::clRed);
  lines << text;
}

QStringList TRunRecovery::Run(bool lockHeld) {
  QStringList lines;
  if (U.FCommonFolder.isEmpty()) return lines;
  const QString updatesFolder = MakeUpdatePath(U.FCommonFolder);
  U.FServices.RemoveLeftScratch();
  const QString path = updatesFolder + QLatin1String(TRunJournal::FileName);
  if (!QFileInfo::exists(path)) return lines;
  if (!lockHeld) {
    const QString lockPath = updatesFolder + QLatin1String(TRunLock::FileName);
    if (QFileInfo::exists(lockPath)) {
      const TRunLock::THolder holder = TRunLock::ReadHolder(lockPath);
      if (TRunLock::Alive(holder)) {
        // A run in progress (here or on another workstation) owns its journal.
        U.WriteLog(
            Format(Msg::InterruptedRunInProgressFmt, {TRunLock::TimeText(holder.Started), holder.Host, holder.User}));
        return lines;
      }
    }
  }
  auto recover = [&] {
    // Read under the lock: the run it names cannot be the one that just took it.
    const TJournalRecords records = TRunJournal::Read(path);
    if (QFileInfo::exists(path)) Recover(updatesFolder, records, lines);
  };
  if (lockHeld)
    recover();
  else
    U.WithRunLock(recover);
  return lines;
}

void TRunRecovery::Recover(const QString& updatesFolder, const TJournalRecords& records, QStringList& lines) {
  const TJournalRecord start = records.isEmpty() ? TJournalRecord() : records.front();
  const QString host = start.Value(QStringLiteral("host"));
  Say(lines, Format(Msg::InterruptedRunFmt, {TRunLock::TimeText(start.Time), host, start.Value(QStringLiteral("user")),
                                             records.isEmpty() ? QString() : Describe(records.back())}));
  bool didSomething = false;
  bool safe = true;  // else the journal stays, and the next start tries again

  // A restore cut off after the move-aside: the database that was moved aside is the intact one.
  const qsizetype movedAside = LastOf(records, QStringLiteral("move-aside"));
  if (movedAside >= 0 && LastOf(records, QStringLiteral("restored")) < movedAside &&
      LastOf(records, QStringLiteral("put-back")) < movedAside) {
    const QString aside = records[movedAside].Value(QStringLiteral("aside"));
    const QString database = records[movedAside].Value(QStringLiteral("database"));
    if (QFileInfo::exists(aside)) {
      Say(lines, Format(Msg::RecoveryPuttingBackFmt, {database, aside}));
      U.FServices.PutBack(aside, database);
      safe = !QFileInfo::exists(aside);
      didSomething = true;
    }
  }

  if (LastOf(records, QStringLiteral("shutdown")) > LastOf(records, QStringLiteral("online"))) {
    try {
      U.FServices.BringDatabaseOnline();
      Say(lines, Msg::RecoveryBroughtOnline);
    } catch (const std::exception& e) {
      Say(lines, Format(Msg::RecoveryOnlineFailedFmt, {ExceptionMessage(e)}));
      safe = false;
    }
    didSomething = true;
  }

  // The unpack folder is in this computer's temporary folder only when the run was here.
  const QString unpack = start.Value(QStringLiteral("unpack"));
  if (!unpack.isEmpty() && host == QSysInfo::machineHostName() && QFileInfo(unpack).isDir()) {
    U.DeleteFolder(unpack);
    Say(lines, Format(Msg::RecoveryUnpackRemovedFmt, {unpack}));
    didSomething = true;
  }
  if (!didSomething) U.WriteLog(Msg::RecoveryNothingToDo);
  if (!safe) {
    Say(lines, Format(Msg::RecoveryIncompleteFmt, {updatesFolder + QLatin1String(TRunJournal::FileName)}));
    return;
  }
  // A cut-off cycle or rollback leaves nothing to resume or roll back: the last update run's
  // journal stays.
  if (!start.Value(QStringLiteral("kind")).isEmpty())
    TRunJournal::RemoveLeftover(updatesFolder);
  else
    TRunJournal::EndLeftover(updatesFolder, QStringLiteral("interrupted"),
                             Format(Msg::RecoveryDoneFmt, {QSysInfo::machineHostName()}));
}
