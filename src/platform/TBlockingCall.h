#pragma once
#include <functional>

// Runs one blocking call (of the Firebird client library: an attachment, a statement, a commit,
// a service request; a file-system sync) on a helper thread while this thread keeps processing
// its events, so the window repaints, shows progress and takes a close request (a signal, the
// window's close button) during a long call. Clicks and keys wait until the call has returned, as
// they always did: no action starts in the middle of a call. The work stays on this
// thread: Run returns only once the call has returned, and the call touches only what its
// caller hands it (the handles and buffers of that one call), never state an event handler
// could reach. An event handler may make a call of its own; it runs on another helper thread,
// and the outer call goes on when the handler is done.
//
// Without an application object, off the application's thread, or while an exception is on
// its way, the call runs directly. An exception from the call is raised here unchanged.
class TBlockingCall {
public:
  static void Run(const std::function<void()>& call);

private:
  class TWorker;
};
