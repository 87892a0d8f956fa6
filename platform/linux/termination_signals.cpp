#include "platform/linux/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace lumeroth::linux_platform {
namespace {

// The handler may only touch these.
volatile std::sig_atomic_t g_received = 0;
volatile std::sig_atomic_t g_writeFd = -1;

extern "C" void OnTerminationSignal(int number) {
  const int saved = errno;
  if (g_received == 0) g_received = number;
  if (g_writeFd >= 0) {
    const char byte = 1;
    // The pipe is non-blocking: when it is full the loop has been told already.
    [[maybe_unused]] const ssize_t ignored = write(g_writeFd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make the pipe for termination signals");
  }
  readFd_.Reset(fds[0]);
  writeFd_.Reset(fds[1]);
  g_received = 0;
  g_writeFd = writeFd_.Get();
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : kSignals) sigaddset(&action.sa_mask, number);
  // No SA_RESTART: a blocking call (a read of a slow file) returns with EINTR, so start-up
  // can notice the request instead of finishing first.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    // Started with hang-ups ignored (nohup): the user asked to outlive the terminal.
    if (kSignals[i] == SIGHUP && previous_[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &previous_[i], nullptr);
  }
  g_writeFd = -1;
}

int TerminationSignals::Received() const {
  return g_received;
}

}  // namespace lumeroth::linux_platform
