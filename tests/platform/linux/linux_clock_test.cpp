#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/linux/linux_clock.h"
#include "tests/support/scoped_variable.h"

namespace lumeroth::linux_platform {
namespace {

// Sets TZ for one test and puts back what was there, read again by the C library.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) : variable_("TZ", zone) {}
  ~TimeZone() { ::tzset(); }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  fake::ScopedVariable variable_;
};

// The clock's reading next to UTC shifted by `offsetSeconds`, retried if a second boundary
// falls between the two.
void ExpectLocalTimeAt(long offsetSeconds) {
  LinuxClock clock;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const time_t before = ::time(nullptr);
    const LocalTime local = clock.GetLocalTime();
    if (::time(nullptr) != before) continue;
    const time_t shifted = before + offsetSeconds;
    struct tm utc {};
    ASSERT_NE(::gmtime_r(&shifted, &utc), nullptr);
    EXPECT_EQ(local.year, utc.tm_year + 1900);
    EXPECT_EQ(local.month, utc.tm_mon + 1);
    EXPECT_EQ(local.day, utc.tm_mday);
    EXPECT_EQ(local.hour, utc.tm_hour);
    EXPECT_EQ(local.minute, utc.tm_min);
    EXPECT_EQ(local.second, utc.tm_sec);
    return;
  }
  FAIL() << "the second kept changing";
}

TEST(LinuxClock, ReadsTheLocalTimeZone) {
  {
    const TimeZone zone("UTC0");
    ExpectLocalTimeAt(0);
  }
  {
    // POSIX offsets count west: this zone is 5 h 30 min east of UTC.
    const TimeZone zone("IST-5:30");
    ExpectLocalTimeAt(5 * 3600 + 30 * 60);
  }
}

// Clocks the test moves by hand.
time_t fakeWall = 0;
std::chrono::steady_clock::time_point fakeSteady{};
time_t FakeWall() {
  return fakeWall;
}
std::chrono::steady_clock::time_point FakeSteady() {
  return fakeSteady;
}

// A running program follows a change of its zone within a minute, and reads it no more often.
TEST(LinuxClock, FollowsAChangeOfZoneWithinAMinute) {
  const TimeZone zone("UTC0");
  fakeWall = 1'800'000'000;  // 2027-01-15 08:00:00 UTC
  fakeSteady = {};
  LinuxClock clock(&FakeWall, &FakeSteady);
  EXPECT_EQ(clock.GetLocalTime().hour, 8);
  EXPECT_EQ(clock.ZoneReads(), 1u);

  ::setenv("TZ", "XST-12", 1);
  for (int tick = 0; tick < 60; ++tick) {
    fakeSteady = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(tick * 999);
    EXPECT_EQ(clock.GetLocalTime().hour, 8) << "tick " << tick;
  }
  EXPECT_EQ(clock.ZoneReads(), 1u) << "the zone was read again within the minute";

  fakeSteady = std::chrono::steady_clock::time_point{} + LinuxClock::kZoneRecheck;
  EXPECT_EQ(clock.GetLocalTime().hour, 20);
  EXPECT_EQ(clock.ZoneReads(), 2u);

  // And back to the system's zone, which the next read after another minute takes.
  ::unsetenv("TZ");
  fakeSteady += LinuxClock::kZoneRecheck;
  clock.GetLocalTime();
  EXPECT_EQ(clock.ZoneReads(), 3u);
}

TEST(LinuxClock, ADaylightSavingChangeShowsAtOnce) {
  // Central Europe: at 01:00 UTC on the last Sunday of March, 02:00 local becomes 03:00.
  const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  fakeSteady = {};
  LinuxClock clock(&FakeWall, &FakeSteady);
  struct Case {
    time_t utc;
    int hour, minute, second;
  };
  const Case cases[] = {
      {1'774'745'999, 1, 59, 59},  // 2026-03-29 00:59:59 UTC
      {1'774'746'000, 3, 0, 0},
      {1'792'890'000, 2, 0, 0},  // 2026-10-25 01:00:00 UTC: 03:00 summer time is 02:00 again
  };
  for (const Case& c : cases) {
    fakeWall = c.utc;
    const LocalTime local = clock.GetLocalTime();
    EXPECT_EQ(local.hour, c.hour) << c.utc;
    EXPECT_EQ(local.minute, c.minute) << c.utc;
    EXPECT_EQ(local.second, c.second) << c.utc;
  }
  EXPECT_EQ(clock.ZoneReads(), 1u);
}

TEST(LinuxClock, SleepsAtLeastTheTimeAsked) {
  LinuxClock clock;
  const auto start = std::chrono::steady_clock::now();
  clock.Sleep(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace lumeroth::linux_platform
