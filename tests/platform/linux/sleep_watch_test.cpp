#include "platform/linux/sleep_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <optional>

#include "tests/platform/linux/standin_logind.h"

namespace lumeroth::linux_platform {
namespace {

using test::StandInLogind;
using test::WaitUntil;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the watch reports within `seconds`, waiting on its descriptor as a loop would.
std::vector<SleepEvent> Pump(SleepWatch& watch, double seconds = 0.3) {
  std::vector<SleepEvent> events;
  // The condition stays false, so WaitUntil uses up its whole time and late events are still
  // collected; an empty result means that none came in that time. With `seconds` at 0 there is
  // still at least one pass.
  WaitUntil(
      [&] {
        pollfd fd{watch.Fd(), POLLIN, 0};
        // The descriptor is asked for anew in each pass, as it turns to -1 once the bus is gone.
        // This poll does not block; WaitUntil's 20 ms pause sets the pace.
        if (watch.Fd() >= 0 && poll(&fd, 1, 0) > 0) {
          for (const SleepEvent e : watch.Take()) events.push_back(e);
        }
        return false;
      },
      seconds);
  return events;
}

// What, who and mode, in the order Locks() joins them; the reason, "testing", is not part of it.
const char kLock[] = "sleep Lumeroth-test delay";

TEST(SleepWatch, HoldsTheDelayLockUntilToldAndReportsOnlyLogindsAnnouncements) {
  StandInLogind logind;
  SleepWatch watch("Lumeroth-test", "testing");
  ASSERT_GE(watch.Fd(), 0);
  EXPECT_TRUE(WaitUntil([&] {
    Pump(watch, 0);
    return watch.LockHeld();
  }));
  EXPECT_THAT(logind.Locks(), ElementsAre(kLock));

  // Another program sending the same signal is not logind.
  logind.ForgeSleep(true);
  EXPECT_THAT(Pump(watch), IsEmpty());

  logind.AnnounceSleep(true);
  EXPECT_THAT(Pump(watch), ElementsAre(SleepEvent::kSleeping));
  EXPECT_THAT(logind.Locks(), ElementsAre(kLock)) << "let go before the switch-off";
  watch.ReleaseLock();
  EXPECT_TRUE(WaitUntil([&] { return logind.Locks().empty(); }));

  logind.AnnounceSleep(false);
  EXPECT_THAT(Pump(watch), ElementsAre(SleepEvent::kWoken));
  watch.TakeLock();
  watch.TakeLock();  // asked for once
  EXPECT_TRUE(WaitUntil([&] {
    Pump(watch, 0);
    return logind.Locks().size() == 1 && watch.LockHeld();
  }));
  EXPECT_THAT(logind.Locks(), ElementsAre(kLock));
  EXPECT_EQ(watch.Problem(), "");
}

TEST(SleepWatch, WithoutASystemBusThereIsNothingToWatchAndNothingToSay) {
  std::optional<fake::ScopedVariable> noBus;
  noBus.emplace("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lumeroth-test-bus");
  SleepWatch watch("Lumeroth-test", "testing");
  // The unreachable address has to hold only while the watch is constructed.
  noBus.reset();
  EXPECT_EQ(watch.Fd(), -1);
  EXPECT_THAT(watch.Take(), IsEmpty());
  watch.TakeLock();
  watch.ReleaseLock();
  EXPECT_FALSE(watch.LockHeld());
  EXPECT_EQ(watch.Problem(), "");
}

TEST(SleepWatch, ABusWithoutLogindOrABusThatGoesIsSaidOnce) {
  StandInLogind logind;
  // Stopped before the watch exists, so the bus answers but nobody on it can grant a lock.
  logind.StopLogind();
  SleepWatch watch("Lumeroth-test", "testing");
  EXPECT_TRUE(WaitUntil([&] {
    Pump(watch, 0);
    return !watch.Problem().empty();
  }));
  EXPECT_THAT(watch.Problem(), ::testing::StartsWith("no sleep lock from logind ("));
  EXPECT_GE(watch.Fd(), 0) << "the announcements may still come";

  logind.StopBus();
  EXPECT_TRUE(WaitUntil([&] {
    Pump(watch, 0);
    return watch.Fd() < 0;
  }));
  EXPECT_FALSE(watch.LockHeld());
}

TEST(SleepWatch, ALostBusIsSaid) {
  StandInLogind logind;
  SleepWatch watch("Lumeroth-test", "testing");
  ASSERT_TRUE(WaitUntil([&] {
    Pump(watch, 0);
    return watch.LockHeld();
  }));
  logind.StopBus();
  EXPECT_TRUE(WaitUntil([&] {
    Pump(watch, 0);
    return watch.Fd() < 0;
  }));
  EXPECT_THAT(watch.Problem(), ::testing::HasSubstr("the module is not switched off"));
}

}  // namespace
}  // namespace lumeroth::linux_platform
