#pragma once
#include "database/TScratchCopy.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TFileCopies.h"
#include "libs/TOperationHost.h"
#include "packages/RehearsalReport.h"
#include "packages/TInstallControl.h"
#include "packages/TPackage.h"
#include "packages/TPackageInstaller.h"

class TDatabaseServices;

// The rehearsal of an update on a copy of the database: an online backup of the live
// database restored into a scratch database beside it (the live one is never shut down or
// written), then every pending block of every package run on the copy by the installer's own
// command loop, the package numbers recorded there as the run records them; installer
// programs are not run. Stops at the first failing command, as the run would. The copy and
// its backup file are removed afterwards unless kept.
class TUpdateRehearsal : private TInstallControl {
public:
  TUpdateRehearsal(TOperationHost& host, TDatabaseServices& services, const TInstallSettings& settings);

  // UnpackFolder holds the unpacked Packages. Raises when the copy cannot be made; a command
  // that fails on the copy is a finding of the report, not an error.
  TRehearsalReport Rehearse(const QString& unpackFolder, const TPackageList& packages, bool keep);

private:
  void RehearsePackages(const QString& unpackFolder, const TPackageList& packages, const TScratchCopy& copy,
                        TRehearsalReport& report);
  // What the installer asks of its run, answered from the copy.
  TMetadataVersion RereadDatabaseVersion() override;
  int RecountConnectedUsers() override { return 0; }
  void StopIfCloseRequested() override {}
  void EndInterruptible() override {}
  void CommandEnded(const TCommandOutcome& outcome) override;

  TOperationHost& FHost;
  TDatabaseServices& FServices;
  TInstallSettings FSettings;
  TFileCopies FCopies;
  TFbDatabase FCopy;                             // the connection of the scratch database
  TRehearsedDBUpdate* FCurrentUpdate = nullptr;  // where CommandEnded records
};
