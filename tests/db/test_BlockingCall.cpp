// A blocking call made while the event loop keeps turning: the caller's events are processed
// during the call, an event handler may make a call of its own, the call's exception comes
// back unchanged. (With the database tests, whose binary runs without the exit leak scan: the
// helper threads, like the client library's own, live until the program ends.)
#include "database/fb/EFbError.h"
#include "platform/TBlockingCall.h"

#include <gtest/gtest.h>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Waits on the helper thread until Flag is set (by the caller's event handlers); false when
// it is not set within a minute, so a call that processes no events ends the test, not the run.
bool WaitForFlag(const std::atomic<bool>& flag) {
  for (int i = 0; i < 60000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

TEST(BlockingCallTest, TheCallerProcessesItsEventsUntilTheCallReturns) {
  // The call returns only once the caller's timer has fired three times: the caller must have
  // processed its events meanwhile.
  std::atomic<bool> ticked(false);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks == 3) ticked = true;
  });
  timer.start(5);
  bool seen = false;
  std::thread::id callThread;
  TBlockingCall::Run([&] {
    callThread = std::this_thread::get_id();
    seen = WaitForFlag(ticked);
  });
  timer.stop();
  EXPECT_TRUE(seen);
  EXPECT_GE(ticks, 3);
  EXPECT_NE(callThread, std::this_thread::get_id()) << "the call ran on a helper thread";
}

TEST(BlockingCallTest, AnEventHandlerMayMakeACallOfItsOwn) {
  std::atomic<bool> innerDone(false);
  bool outerRunningDuringInner = false;
  std::atomic<bool> outerRunning(false);
  QTimer::singleShot(0, [&] {
    TBlockingCall::Run([&] { outerRunningDuringInner = WaitForFlag(outerRunning); });
    innerDone = true;
  });
  bool outerSawInner = false;
  TBlockingCall::Run([&] {
    outerRunning = true;
    outerSawInner = WaitForFlag(innerDone);
    outerRunning = false;
  });
  EXPECT_TRUE(outerSawInner);
  EXPECT_TRUE(outerRunningDuringInner) << "the inner call ran while the outer one waited";
  // Both helpers are free again: calls after them run as before.
  int later = 0;
  for (int i = 0; i < 3; ++i) TBlockingCall::Run([&] { ++later; });
  EXPECT_EQ(later, 3);
}

TEST(BlockingCallTest, TheCallsExceptionComesBackUnchanged) {
  try {
    TBlockingCall::Run([] { throw EFbError("lock conflict on no wait transaction", -913, 335544345, "40001"); });
    FAIL() << "no exception";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Message(), "lock conflict on no wait transaction");
    EXPECT_EQ(e.SQLCode(), -913);
    EXPECT_EQ(e.GdsCode(), 335544345);
    EXPECT_EQ(e.SQLState(), "40001");
  }
}

TEST(BlockingCallTest, OffTheApplicationsThreadTheCallRunsDirectly) {
  std::thread::id caller, callThread;
  std::thread other([&] {
    caller = std::this_thread::get_id();
    TBlockingCall::Run([&] { callThread = std::this_thread::get_id(); });
  });
  other.join();
  EXPECT_EQ(callThread, caller);
}

}  // namespace
