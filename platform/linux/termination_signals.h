// The signals that ask a program to end (hang-up, interrupt, terminate, quit, broken pipe),
// turned into something an event loop can wait for: a descriptor that becomes readable when
// one arrives. The loop then closes the program the normal way, so the shutdown sequence runs
// once. Any event loop can watch the descriptor (poll, a socket notifier).
#pragma once

#include <csignal>

#include "platform/linux/unique_fd.h"

namespace lumeroth::linux_platform {

class TerminationSignals {
 public:
  // Installs the handlers; the previous ones come back on destruction. One object at a time.
  // A hang-up that was ignored when the program started (nohup) stays ignored.
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Readable once a termination signal has arrived (and stays readable).
  int Fd() const { return readFd_.Get(); }
  // The first termination signal that arrived, or 0.
  int Received() const;

  static constexpr int kSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE};

 private:
  UniqueFd readFd_;
  UniqueFd writeFd_;
  struct sigaction previous_[sizeof kSignals / sizeof kSignals[0]] = {};
};

}  // namespace lumeroth::linux_platform
