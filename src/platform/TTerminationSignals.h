#pragma once
#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT arrive as a call on the event loop (a self-pipe read by a socket
// notifier), so the program ends at a point of its own choosing instead of in the middle of
// a step. One object at a time; its destruction restores the default actions.
class TTerminationSignals {
public:
  explicit TTerminationSignals(std::function<void(int signal)> onSignal);
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

  // Puts the handlers back where another replaced them: the database client library sets its
  // own on its first attachment, and those do not end the program.
  void EnsureInstalled();
  // Whether this process's handlers for both signals are the ones set here.
  static bool Installed();
  // Readable while a signal waits for the event loop; -1 when no object handles them. For a
  // wait outside the event loop (a terminal question) that a signal must end.
  static int PendingDescriptor();

private:
  void ReadPipe();

  std::function<void(int)> FOnSignal;
  std::unique_ptr<QSocketNotifier> FNotifier;
  int FPipe[2] = {-1, -1};
};
