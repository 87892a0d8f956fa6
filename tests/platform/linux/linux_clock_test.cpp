#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/linux_clock.h"

namespace lumeroth::linux_platform {
namespace {

// Sets TZ for one test and puts back what was there.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
  }
  ~TimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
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

TEST(LinuxClock, FollowsAChangeOfZoneWhileRunning) {
  const TimeZone zone("UTC0");
  LinuxClock clock;
  clock.GetLocalTime();
  ::setenv("TZ", "XST-12", 1);
  ExpectLocalTimeAt(12 * 3600);
}

TEST(LinuxClock, SleepsAtLeastTheTimeAsked) {
  LinuxClock clock;
  const auto start = std::chrono::steady_clock::now();
  clock.Sleep(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace lumeroth::linux_platform
