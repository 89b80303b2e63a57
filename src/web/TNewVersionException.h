#pragma once
#include "platform/Exception.h"

// Raised when the update server demands a newer Updater; the startup sequence closes the
// window instead of showing an error box.
class TNewVersionException : public Exception {
public:
  using Exception::Exception;
};
