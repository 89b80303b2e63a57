#pragma once
#include "database/DatabaseVersion.h"
#include "packages/TCommandOutcome.h"

// What the installer asks of the update run around it: the database's version read again and
// shown after each command, the users count, and the points where a close request may stop it.
class TInstallControl {
public:
  virtual ~TInstallControl() = default;
  // Reads the installed package and the metadata version from the database again, shows them,
  // and returns the metadata version.
  virtual TMetadataVersion RereadDatabaseVersion() = 0;
  // Counts the attachments to the database again (the caller's own included) and shows them.
  virtual int RecountConnectedUsers() = 0;
  // Raises where stopping leaves nothing half-done, when a close was asked for.
  virtual void StopIfCloseRequested() = 0;
  // From here on the installation changes the database: a close request waits for the run's
  // end or its next stop point.
  virtual void EndInterruptible() = 0;
  // Each command's outcome once it is known (a rehearsal builds its report from them).
  virtual void CommandEnded(const TCommandOutcome& outcome) { static_cast<void>(outcome); }
};
