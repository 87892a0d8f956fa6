#include "platform/linux/termination_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace lumeroth::linux_platform {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(TerminationSignals, EachSignalMakesTheDescriptorReadableAndTheFirstIsKept) {
  for (const int number : TerminationSignals::kSignals) {
    TerminationSignals signals;
    EXPECT_FALSE(Readable(signals.Fd()));
    EXPECT_EQ(signals.Received(), 0);
    raise(number);
    EXPECT_TRUE(Readable(signals.Fd())) << number;
    raise(number == SIGHUP ? SIGTERM : SIGHUP);
    EXPECT_EQ(signals.Received(), number);
  }
}

TEST(TerminationSignals, ThePreviousHandlersComeBack) {
  const auto previous = std::signal(SIGHUP, SIG_IGN);
  { TerminationSignals signals; }
  EXPECT_EQ(std::signal(SIGHUP, previous), SIG_IGN);
}

}  // namespace
}  // namespace lumeroth::linux_platform
