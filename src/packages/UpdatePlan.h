#pragma once
#include "database/DatabaseVersion.h"
#include "packages/TDBUpdateCommands.h"
#include "packages/TPackage.h"
#include "packages/TResumeState.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What an update run would do with the unpacked packages, worked out without running anything:
// which blocks of each database update are still to be applied (each pending block is taken
// to bring the database to its own version, as its scripts do), which file updates are moved,
// and whether the run would back the database up and force the other users off.
struct TPlannedBlock {
  TMetadataVersion Version;
  bool Pending = false;
  QStringList Commands;
  QList<bool> DoneBefore;  // per command: finished by an earlier run that did not end, not run again
};
struct TPlannedDBUpdate {
  QString Name;
  QVector<TPlannedBlock> Blocks;
};
struct TPlannedPackage {
  int Number = 0;
  QVector<TPlannedDBUpdate> DBUpdates;
  QStringList FileUpdates;
};
struct TUpdatePlan {
  TMetadataVersion From, To;
  QVector<TPlannedPackage> Packages;
  bool NeedBackup = false;
  bool NeedLogout = false;
  int OtherUsers = 0;  // connections besides this program's own
};

// UpdateFolder is the unpack folder. The backup and logout needs are those of the run's
// pre-check: looked at only when the server announced a metadata update. Resume: what the run
// would take over from an earlier run that did not end.
TUpdatePlan PlanUpdate(const QString& updateFolder, const TPackageList& packages, TMetadataVersion database,
                       bool metadataUpdateRequired, int usersConnected, const TShowProgress& showProgress,
                       const TResumeState& resume = TResumeState());

// The plan as the lines the command line prints.
QStringList PlanLines(const TUpdatePlan& plan);
