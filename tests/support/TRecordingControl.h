#pragma once
#include "database/DatabaseProbe.h"
#include "database/fb/TFbDatabase.h"
#include "packages/TInstallControl.h"

// The installation's control as the tests give it: the database's version read for real,
// a users count the test sets, and no close request.
class TRecordingControl : public TInstallControl {
public:
  explicit TRecordingControl(TFbDatabase& database) : FDatabase(database) {}
  TMetadataVersion RereadDatabaseVersion() override {
    ReadDatabaseVersion(FDatabase, State);
    return {State.MetadataMajor, State.MetadataMinor};
  }
  int RecountConnectedUsers() override { return Users; }
  void StopIfCloseRequested() override {}
  void EndInterruptible() override {}

  TDatabaseState State;
  int Users = 1;

private:
  TFbDatabase& FDatabase;
};
