#include "platform/TBlockingCall.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {
using TClock = std::chrono::steady_clock;
// The longest the window goes without processing its events while calls run: one long call,
// or many quick ones in a row (a quick call processes none while the last turn is recent).
constexpr std::chrono::milliseconds EventSlice(15);
TClock::time_point LastTurn;  // of the application's thread, the only one that comes here

bool MayProcessEvents() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application && QThread::currentThread() == application->thread() && std::uncaught_exceptions() == 0;
}
}  // namespace

// One helper thread that runs the calls handed to it, one at a time. Helpers are kept for the
// next call (starting a thread costs more than a quick call) and live until the program ends.
class TBlockingCall::TWorker {
public:
  TWorker() : FThread([this] { Loop(); }) { FThread.detach(); }

  void Start(const std::function<void()>& call) {
    {
      std::lock_guard guard(FLock);
      FCall = &call;
      FDone = false;
      FError = nullptr;
    }
    FWake.notify_one();
  }
  // True once the call has returned; waits at most Timeout for it.
  bool WaitFor(TClock::duration timeout) {
    std::unique_lock guard(FLock);
    return FFinished.wait_for(guard, timeout, [this] { return FDone; });
  }
  void Wait() {
    std::unique_lock guard(FLock);
    FFinished.wait(guard, [this] { return FDone; });
  }
  std::exception_ptr Error() {
    std::lock_guard guard(FLock);
    return FError;
  }

private:
  void Loop() {
    for (;;) {
      std::unique_lock guard(FLock);
      FWake.wait(guard, [this] { return FCall != nullptr; });
      const std::function<void()>* call = FCall;
      guard.unlock();
      std::exception_ptr error;
      try {
        (*call)();
      } catch (...) {
        error = std::current_exception();
      }
      guard.lock();
      FCall = nullptr;
      FError = error;
      FDone = true;
      FFinished.notify_one();
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;      // a call was handed over
  std::condition_variable FFinished;  // the call has returned
  const std::function<void()>* FCall = nullptr;
  bool FDone = false;
  std::exception_ptr FError;
  std::thread FThread;
};

void TBlockingCall::Run(const std::function<void()>& call) {
  if (!MayProcessEvents()) {
    call();
    return;
  }
  // Only the application's thread comes here, so the idle helpers need no lock. They are
  // never destroyed: a helper may still sit in its wait when the program ends.
  static auto& idle = *new std::vector<TWorker*>;
  TWorker* worker = nullptr;
  if (!idle.empty()) {
    worker = idle.back();
    idle.pop_back();
  } else {
    try {
      worker = new TWorker;
    } catch (const std::system_error&) {
      call();  // no thread to be had: the call blocks as it always could
      return;
    }
  }
  worker->Start(call);
  try {
    for (;;) {
      const TClock::duration untilTurn = LastTurn + EventSlice - TClock::now();
      if (worker->WaitFor(std::max(untilTurn, TClock::duration::zero()))) break;
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      LastTurn = TClock::now();
    }
  } catch (...) {
    // An event handler let an exception out: the call still uses the caller's buffers.
    worker->Wait();
    idle.push_back(worker);
    throw;
  }
  idle.push_back(worker);
  if (std::exception_ptr error = worker->Error()) std::rethrow_exception(error);
}
