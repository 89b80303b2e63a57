/*
 * Turns SIGTERM and SIGINT into a call on the event loop through a non-blocking self-pipe. The
 * handler writes the signal number as one byte to the write end. A QSocketNotifier on the read end
 * then runs ReadPipe, which drains the pipe and calls the stored callback. The file-scope
 * descriptors are how the handler and PendingDescriptor reach the one live object's pipe: the
 * constructor sets them and the destructor clears them.
 */
#include "platform/TTerminationSignals.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
int sWriteEnd = -1;  // the handler's only state: async-signal-safe writes go here
int sReadEnd = -1;

// The handler does nothing but write and restore errno, both allowed in a signal handler.
// Restoring errno means a call the signal interrupted still sees its own error code.
void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(sWriteEnd, &byte, 1);  // a full pipe already holds a request
  errno = saved;
}

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a signal must not make the work's own calls fail
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> onSignal) : FOnSignal(std::move(onSignal)) {
  // A second object would redirect the descriptors the handler writes to, so one is refused while
  // sWriteEnd is set. After destruction it is -1 again and a new object may be made.
  if (sWriteEnd >= 0) throw Exception(QStringLiteral("Termination signals are already handled"));
  // O_NONBLOCK keeps a full pipe from blocking the handler and lets ReadPipe's loop stop once the
  // pipe is empty. O_CLOEXEC keeps the pipe out of child programs.
  if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw Exception(SystemErrorText(errno));
  sWriteEnd = FPipe[1];
  sReadEnd = FPipe[0];
  FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
  QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { ReadPipe(); });
  EnsureInstalled();
}

int TTerminationSignals::PendingDescriptor() { return sReadEnd; }

TTerminationSignals::~TTerminationSignals() {
  // Default actions go back first, so no handler can write to a descriptor that is about to be
  // closed.
  for (int signal : kSignals) SetAction(signal, SIG_DFL);
  // The notifier goes before its descriptor is closed, and with it the connection that calls
  // ReadPipe.
  FNotifier.reset();
  sWriteEnd = -1;
  sReadEnd = -1;
  ::close(FPipe[0]);
  ::close(FPipe[1]);
}

bool TTerminationSignals::Installed() {
  for (int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != OnSignal) return false;
  }
  return true;
}

void TTerminationSignals::EnsureInstalled() {
  for (int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != OnSignal) SetAction(signal, OnSignal);
  }
}

// The callback runs once per drain, with the last byte read. For example, SIGINT then SIGTERM
// arriving before the loop runs give a single call with SIGTERM. A wakeup that finds the pipe
// empty leaves last at 0 and calls nothing.
void TTerminationSignals::ReadPipe() {
  unsigned char byte = 0;
  int last = 0;
  while (::read(FPipe[0], &byte, 1) == 1) last = byte;
  if (last != 0) FOnSignal(last);
}
