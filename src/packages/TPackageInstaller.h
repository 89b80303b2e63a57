#pragma once
#include "config/TDBParameters.h"
#include "database/DatabaseVersion.h"
#include "database/TInstallServices.h"
#include "libs/TFileCopies.h"
#include "libs/TOperationHost.h"
#include "packages/TInstallControl.h"
#include "packages/TPackage.h"
#include "packages/TResumeState.h"

#include <QString>
#include <QStringList>
#include <functional>

class TFbDatabase;

// What the installation takes from the settings and the database's state at its start.
struct TInstallSettings {
  QString CommonFolder;
  TDBParameters DBParameters{QStringLiteral("gds32.dll")};
  bool SkipNonExistingScriptCommands = false;
  TMetadataVersion Metadata;            // the database's, updated as commands run
  bool MetadataUpdateRequired = false;  // the run raises the metadata version (and brings database updates)
  bool VerifyBackup = true;             // the backup before the packages is test-restored and compared
  // A rehearsal on a copy: installer programs are not run, and a script's CONNECT reaches
  // the database ScriptDatabase names for its alias (it raises for one not to be reached).
  bool Rehearsal = false;
  std::function<QString(const QString& alias)> ScriptDatabase;
  TResumeState Resume{};  // what an earlier run that did not finish left done
};

// Installation of a run's packages (stage 4): the pre-check of their database updates, the
// question about the other users, shutdown and backup through Services, each package's
// scripts, programs and files with its number recorded, the backup/restore cycle, and the
// database online again on every way out. It works on Database and the host, and reports the
// database's version back through Control after each command.
class TPackageInstaller {
public:
  TPackageInstaller(TOperationHost& host, TInstallControl& control, TFbDatabase& database, TFileCopies& copies,
                    const TInstallSettings& settings);

  // Installs Packages from the unpack folder TempFolder. True when the user refused to
  // disconnect the other users (nothing was changed then).
  bool Install(const QString& tempFolder, bool unattended, const TPackageList& packages, TInstallServices& services);

  // Pre-check of one database update against the database's metadata version.
  void CheckPackage(const QString& updateFolder, const QString& package, bool& needBackup, bool& needLogout);
  // The pending blocks of one database update, command by command.
  void InstallMetaData(const QString& updateFolder, const QString& package);
  // One SQL script of a database update in a transaction of its own; false when it was
  // missing and skipped.
  bool RunScript(const QString& scriptPath);
  // One installer program of a database update, with the setup INI in UpdateFolder; its exit code.
  int RunProgram(const QString& programFile, const QString& folder, const QString& parameters,
                 const QString& updateFolder);
  // The script file and the top-level content files of one file update into the updates folder.
  void InstallNewPackageFiles(const QString& updateFolder, const QString& package);
  void MoveFolder(const QString& source, const QString& target);
  // Moves one file into the common folder; the file it replaces is kept in the run's folder
  // (journalled first), so a rollback can put it back.
  void MoveIntoCommonFolder(const QString& source, const QString& target);
  // Records the package as installed; a failing statement is written in red and skipped, a
  // database that cannot be connected raises its error.
  void UpdatePackageNumber(int number);
  // What the installation went on past: installer programs that failed, scripts missing from
  // their package. A run with warnings did not plainly succeed.
  const QStringList& Warnings() const { return FWarnings; }

private:
  // Records a step in the run's journal (never in a rehearsal).
  void Journal(const QString& step, const TJournalFields& fields);
  // One command of a block, journalled before it starts and when it has finished.
  void RunCommand(const QString& folder, const QString& updateFolder, const QString& package,
                  const TResumeState::TCommand& journalled);
  TOperationHost& FHost;
  TInstallControl& FControl;
  TFbDatabase& ibDB;
  TFileCopies& FCopies;
  TInstallSettings FSettings;
  int FUsersConnected = 0;
  QStringList FWarnings;
};
