#pragma once
#include <functional>

// One update, service or reset at a time per installation: what an operation needs of the
// installation's run lock. The controller provides it.
class TRunLockScope {
public:
  virtual ~TRunLockScope() = default;
  // Runs Body holding the lock (or within the lock the running update already holds); raises,
  // with a red line, when another live run holds it.
  virtual void WithRunLock(const std::function<void()>& body) = 0;
};
