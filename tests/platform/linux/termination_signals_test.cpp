/*
 * Raises real signals in the test process and checks the descriptor and the number that
 * TerminationSignals keeps, then the handlers it leaves behind. raise() returns after the handler
 * has run, so no waiting is needed.
 */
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
  const auto previousHup = std::signal(SIGHUP, SIG_DFL);  // even when the tests run under nohup
  for (const int number : TerminationSignals::kSignals) {
    TerminationSignals signals;
    EXPECT_FALSE(Readable(signals.Fd()));
    EXPECT_EQ(signals.Received(), 0);
    raise(number);
    EXPECT_TRUE(Readable(signals.Fd())) << number;
    // The second signal always differs from the first: SIGTERM after SIGHUP, SIGHUP after the
    // others. Otherwise a later signal replacing the first would go unseen.
    raise(number == SIGHUP ? SIGTERM : SIGHUP);
    EXPECT_EQ(signals.Received(), number);
  }
  std::signal(SIGHUP, previousHup);
}

TEST(TerminationSignals, ThePreviousHandlersComeBackAndAnIgnoredHangUpStaysIgnored) {
  const auto previousHup = std::signal(SIGHUP, SIG_IGN);
  const auto previousQuit = std::signal(SIGQUIT, SIG_IGN);
  {
    TerminationSignals signals;
    raise(SIGHUP);
    EXPECT_FALSE(Readable(signals.Fd())) << "nohup's choice holds";
    raise(SIGQUIT);
    EXPECT_EQ(signals.Received(), SIGQUIT);
  }
  // std::signal returns the handler it replaces, so one call both checks and restores.
  EXPECT_EQ(std::signal(SIGHUP, previousHup), SIG_IGN);
  EXPECT_EQ(std::signal(SIGQUIT, previousQuit), SIG_IGN);
}

}  // namespace
}  // namespace lumeroth::linux_platform
