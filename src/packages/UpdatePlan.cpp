/*
 * Works out, without running anything, what an update run would do, and turns that into printable
 * lines. PlanUpdate reads each package's database updates block by block from their command files.
 * A block is pending when its version is above the version reached so far; To then moves to that
 * block's version, across updates and packages. Backup and logout needs come from CheckPackage,
 * and resume state marks commands an earlier run already finished. PlanLines prints the packages,
 * the pending commands, the file updates and a closing summary.
 */
#include "packages/UpdatePlan.h"

#include "Messages.h"
#include "platform/Format.h"

#include <QDir>

namespace {

// Major and minor joined by a dot: 3 and 12 give "3.12".
QString VersionText(TMetadataVersion version) { return QStringLiteral("%1.%2").arg(version.Major).arg(version.Minor); }

QString YesNo(bool value) { return QString::fromLatin1(value ? Msg::PlanYes : Msg::PlanNo); }

}  // namespace

TUpdatePlan PlanUpdate(const QString& updateFolder, const TPackageList& packages, TMetadataVersion database,
                       bool metadataUpdateRequired, int usersConnected, const TShowProgress& showProgress,
                       const TResumeState& resume) {
  TUpdatePlan plan;
  plan.From = plan.To = database;
  // The count includes this program's own connection: 3 gives 2 others, and 0 gives 0 rather than
  // -1.
  plan.OtherUsers = usersConnected > 0 ? usersConnected - 1 : 0;
  // Decided once for the whole plan: without an announced update or an updDB folder, no update is
  // checked and both needs stay false.
  const bool checked = metadataUpdateRequired && QDir(updateFolder).exists(QStringLiteral("updDB"));
  for (const auto& package : packages) {
    TPlannedPackage planned;
    planned.Number = package->Number;
    planned.FileUpdates = package->Updates;
    for (const QString& name : package->DBUpdates) {
      if (checked) {
        const TPackageCheck check = CheckPackage(updateFolder, name, database, showProgress);
        plan.NeedBackup = plan.NeedBackup || check.NeedBackup;
        plan.NeedLogout = plan.NeedLogout || check.NeedLogout;
      }
      TDBUpdateCommands file;
      file.LoadFromFile(DBUpdateFolder(updateFolder, name) + QLatin1String(DBUCommandFileName));
      TPlannedDBUpdate update;
      update.Name = name;
      for (const TDBUBlock& block : file.Blocks()) {
        TPlannedBlock entry;
        entry.Version = block.Version;
        // Compared with To as it has moved so far. With database 2.5 and blocks 2.4, 2.6, 2.6: 2.4
        // is applied, the first 2.6 is pending and To becomes 2.6, and the second 2.6 is not
        // pending.
        entry.Pending = plan.To < block.Version;
        // Numbered as the run numbers them in their block: every line that is no comment.
        int index = 0;
        for (const auto& command : block.Commands) {
          // Only trailing whitespace is cut for the resume key; the listed command is trimmed at
          // both ends.
          QString commandName = command.second;
          while (!commandName.isEmpty() && commandName.back().isSpace()) commandName.chop(1);
          // The place is taken before the empty-line test, so a skipped line still uses a number
          // and later commands keep their places.
          const int place = index++;
          if (TrimDBULine(command.second).isEmpty()) continue;
          entry.Commands << command.second.trimmed();
          // Appended together with Commands, so DoneBefore stays index-aligned with it.
          entry.DoneBefore << resume.CommandDone({update.Name, VersionText(block.Version), place, commandName});
        }
        if (entry.Pending) plan.To = block.Version;
        update.Blocks << entry;
      }
      planned.DBUpdates << update;
    }
    plan.Packages << planned;
  }
  return plan;
}

QStringList PlanLines(const TUpdatePlan& plan) {
  QStringList lines;
  // An empty plan is the single "nothing" line, with no summary.
  if (plan.Packages.isEmpty()) return {QString::fromLatin1(Msg::PlanNothing)};
  for (const TPlannedPackage& package : plan.Packages) {
    lines << Format(Msg::PlanPackageFmt, {package.Number});
    for (const TPlannedDBUpdate& update : package.DBUpdates) {
      lines << Format(Msg::PlanDBUpdateFmt, {update.Name});
      for (const TPlannedBlock& block : update.Blocks) {
        lines << Format(block.Pending ? Msg::PlanBlockPendingFmt : Msg::PlanBlockAppliedFmt,
                        {VersionText(block.Version)});
        // Commands are listed only for pending blocks; value(i) reads false past the end of
        // DoneBefore.
        if (block.Pending)
          for (qsizetype i = 0; i < block.Commands.size(); ++i)
            lines << Format(block.DoneBefore.value(i) ? Msg::PlanCommandDoneFmt : Msg::PlanCommandFmt,
                            {block.Commands[i]});
      }
    }
    if (package.FileUpdates.isEmpty()) lines << QString::fromLatin1(Msg::PlanNoFileUpdates);
    for (const QString& name : package.FileUpdates) lines << Format(Msg::PlanFileUpdateFmt, {name});
  }
  // The summary closes the list: the version range, then the backup need, then the logout need
  // with the count of other users.
  lines << Format(Msg::PlanMetadataFmt, {VersionText(plan.From), VersionText(plan.To)});
  lines << Format(Msg::PlanBackupFmt, {YesNo(plan.NeedBackup)});
  lines << Format(Msg::PlanLogoutFmt, {YesNo(plan.NeedLogout), plan.OtherUsers});
  return lines;
}
