#pragma once
#include <QString>
#include <functional>

// One update, service or reset at a time per installation: what an operation needs of the
// installation's run lock. The controller provides it.
class TRunLockScope {
public:
  virtual ~TRunLockScope() = default;
  // Runs Body holding the lock (or within the lock the running update already holds); raises,
  // with a red line, when another live run holds it.
  virtual void WithRunLock(const std::function<void()>& body) = 0;
  // Within the lock: runs Body with a journal of its own (Kind in its start record), so a cut-off
  // is made safe by the next start; the journal is removed when Body ends, however it ends.
  virtual void WithJournal(const QString& /*kind*/, const std::function<void()>& body) { body(); }
};
