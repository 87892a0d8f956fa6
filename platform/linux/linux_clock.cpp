#include "platform/linux/linux_clock.h"

#include <time.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/numeric.h"

namespace lumeroth::linux_platform {

LocalTime LinuxClock::GetLocalTime() {
  // tzset looks at TZ and /etc/localtime again, so a resident program follows a change of the
  // system's time zone; localtime_r alone would keep the zone it first saw.
  ::tzset();
  const time_t now = ::time(nullptr);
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
