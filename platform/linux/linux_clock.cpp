#include "platform/linux/linux_clock.h"

#include <cerrno>

#include "platform/failure.h"
#include "platform/numeric.h"

namespace lumeroth::linux_platform {
namespace {

time_t SystemWallClock() {
  return ::time(nullptr);
}

}  // namespace

LinuxClock::LinuxClock() : LinuxClock(&SystemWallClock, &std::chrono::steady_clock::now) {}

LinuxClock::LinuxClock(WallClock wall, SteadyClock steady) : wall_(wall), steady_(steady) {}

void LinuxClock::ReadZoneWhenDue() {
  // tzset looks at TZ and, when TZ is not set, at /etc/localtime (a stat each time, a read when
  // it changed). localtime_r alone would keep the zone it first saw, so a resident program calls
  // tzset again, but not every tick: once a minute. Nothing but the program itself can change
  // its TZ, so looking at TZ more often (a walk through the whole environment) would buy
  // nothing. The rules of the zone are loaded whole, so a daylight-saving change shows at once.
  const auto now = steady_();
  if (zoneReads_ > 0 && now - zoneReadAt_ < kZoneRecheck) return;
  ::tzset();
  ++zoneReads_;
  zoneReadAt_ = now;
}

LocalTime LinuxClock::GetLocalTime() {
  ReadZoneWhenDue();
  const time_t now = wall_();
  struct tm parts {};
  if (::localtime_r(&now, &parts) == nullptr) {
    throw Failure(errno, "The local time cannot be read");
  }
  LocalTime local;
  local.year = numeric::ToInt16(std::int64_t{parts.tm_year} + 1900);
  local.month = numeric::ToInt16(std::int64_t{parts.tm_mon} + 1);
  local.day = numeric::ToInt16(parts.tm_mday);
  local.hour = numeric::ToInt16(parts.tm_hour);
  local.minute = numeric::ToInt16(parts.tm_min);
  local.second = numeric::ToInt16(parts.tm_sec);
  return local;
}

void LinuxClock::Sleep(std::uint32_t milliseconds) {
  struct timespec remaining {};
  remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal cuts nanosleep short; sleep out the rest.
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace lumeroth::linux_platform
