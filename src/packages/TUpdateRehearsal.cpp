/*
 * Runs the pending database updates of the given packages against a scratch copy of the live
 * database and gathers the outcome of each command into a report. Rehearse makes the copy and
 * passes it to RehearsePackages as the first step of FinallyKeepFirst. The second step closes the
 * connection and then keeps or drops the copy, and the third logs a clean-up error.
 * RehearsePackages drives a TPackageInstaller that calls back into this class through
 * TInstallControl. CommandEnded files each outcome under FCurrentUpdate, which is set only while
 * one update is being installed.
 */
#include "packages/TUpdateRehearsal.h"

#include "Messages.h"
#include "database/BackupFiles.h"
#include "database/DatabaseProbe.h"
#include "database/TDatabaseServices.h"
#include "libs/Finally.h"
#include "libs/Utilities.h"
#include "packages/ScriptExecution.h"
#include "packages/TDBUpdateCommands.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

TUpdateRehearsal::TUpdateRehearsal(TOperationHost& host, TDatabaseServices& services, const TInstallSettings& settings)
    : FHost(host), FServices(services), FSettings(settings), FCopies(host) {}

TRehearsalReport TUpdateRehearsal::Rehearse(const QString& unpackFolder, const TPackageList& packages, bool keep) {
  FHost.SetStage(4);
  FHost.WriteLog(Msg::RehearsalStart, TLogColor::clBlue);
  FHost.ShowProgress(QString::fromLatin1(Msg::Rehearsing));
  TRehearsalReport report;
  FHost.Record(QStringLiteral("rehearse"), {{QStringLiteral("packages"), QString::number(packages.size())}});
  const TScratchCopy copy = FServices.MakeScratchCopy();
  FinallyKeepFirst(
      [&] { RehearsePackages(unpackFolder, packages, copy, report); },
      [&] {
        FHost.HideProgress();
        try {
          // A failure to close is swallowed so that keeping or removing the copy still runs.
          if (FCopy.Connected()) FCopy.Close();
        } catch (const std::exception&) {
          // The drop below ends what is left; the copy's state no longer matters.
        }
        // A kept copy is logged with its connection string and its backup file so it can be found
        // afterwards.
        if (keep) {
          FHost.WriteLog(Format(Msg::RehearsalKeptFmt, {copy.ConnectionString(), copy.BackupFile}), TLogColor::clBlue);
          TDatabaseServices::KeepScratchCopy(copy);
        } else if (FServices.RemoveScratchCopy(copy)) {
          FHost.WriteLog(Msg::RehearsalRemoved);
        }
      },
      [this](const std::exception& e) {
        FHost.WriteLog(Format(Msg::CleanUpFailedFmt, {ExceptionMessage(e)}), TLogColor::clRed);
      });
  return report;
}

void TUpdateRehearsal::RehearsePackages(const QString& unpackFolder, const TPackageList& packages,
                                        const TScratchCopy& copy, TRehearsalReport& report) {
  // The copy's connection: the live one's parameters with the scratch database's file name,
  // which lies in the same folder on the same server.
  TInstallSettings settings = FSettings;
  settings.DBParameters.Database = ServerFileName(copy.Database);
  settings.DBParameters.AssignTo(&FCopy);
  settings.Rehearsal = true;
  // A script's CONNECT to the medical database reaches the copy; any other database would be
  // changed for real, so the rehearsal refuses it.
  settings.ScriptDatabase = [live = FSettings.DBParameters,
                             copyName = settings.DBParameters.GetConnectionString()](const QString& alias) -> QString {
    const QString name = ScriptDatabaseName(live, alias);
    // Only an alias that resolves to the live connection string, compared without regard to case,
    // is redirected to the copy.
    if (name.compare(live.GetConnectionString(), Qt::CaseInsensitive) == 0) return copyName;
    throw Exception(Format(Msg::RehearsalOtherDatabaseFmt, {alias, name}));
  };
  // From and To start out equal; To is reread after the last package, so the report shows how far
  // the copy got.
  settings.Metadata = report.From = report.To = RereadDatabaseVersion();
  TPackageInstaller installer(FHost, *this, FCopy, FCopies, settings);
  const QString updateFolder = AppendCharIfMissing(unpackFolder, QLatin1Char(PathDelim));
  for (const auto& package : packages) {
    TRehearsedPackage& entry = report.Packages.emplace_back();
    entry.Number = package->Number;
    // Once one package has failed, every later package is still listed but marked as not reached,
    // so the report covers the whole list.
    if (report.Failed) {
      entry.Reached = false;
      continue;
    }
    FHost.WriteLog(Format(Msg::RehearsingPackageFmt, {package->Number}), TLogColor::clBlue);
    for (const QString& name : package->DBUpdates) {
      TRehearsedDBUpdate& update = entry.DBUpdates.emplace_back();
      update.Name = name;
      // CommandEnded appends to this entry while the installer works on it; it is cleared after
      // the package, so outcomes that arrive later are dropped.
      FCurrentUpdate = &update;
      try {
        installer.InstallMetaData(updateFolder, name);
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception& e) {
        // A failure outside the commands (an unreadable command file) is the update's own.
        if (update.Commands.isEmpty() || update.Commands.last().Result != TCommandResult::Failed)
          update.Commands.append(
              {name, QLatin1String(DBUCommandFileName), TCommandResult::Failed, {}, ExceptionMessage(e)});
        // This is either the command that failed or the line just added for the command file; its
        // name goes into the summary.
        const TCommandOutcome& failed = update.Commands.last();
        report.Failed = true;
        report.Failure = Format(Msg::RehearsalFailedSummaryFmt, {package->Number, name, failed.Command});
        // The remaining updates of this package are skipped, as the real run would stop at the
        // first failing command.
        break;
      }
    }
    FCurrentUpdate = nullptr;
    FHost.HideProgress();
    // The package number is written to the copy only when all of its updates passed.
    if (!report.Failed) installer.UpdatePackageNumber(package->Number);
  }
  report.To = RereadDatabaseVersion();
  // The result goes into the host's journal; the message stays empty when the rehearsal passed.
  FHost.Record(QStringLiteral("rehearsed"),
               {{QStringLiteral("result"), report.Failed ? QStringLiteral("failed") : QStringLiteral("passed")},
                {QStringLiteral("message"), report.Failure}});
  for (const auto& [line, color] : RehearsalLines(report)) FHost.WriteLog(line, color);
}

TMetadataVersion TUpdateRehearsal::RereadDatabaseVersion() {
  TDatabaseState state;
  ReadDatabaseVersion(FCopy, state);
  return {state.MetadataMajor, state.MetadataMinor};
}

void TUpdateRehearsal::CommandEnded(const TCommandOutcome& outcome) {
  // Outcomes that arrive while no update is being installed are ignored.
  if (FCurrentUpdate) FCurrentUpdate->Commands.append(outcome);
}
