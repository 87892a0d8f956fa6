/*
 * Reads the computer's local date and time, to the second, and suspends the calling thread for a
 * number of milliseconds.
 */
#include "platform/windows/windows_clock.h"

#include <windows.h>

namespace lumeroth::windows_platform {

LocalTime WindowsClock::GetLocalTime() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  LocalTime time;
  // SYSTEMTIME's years end at 30827, so the signed 16-bit field holds them.
  time.year = static_cast<std::int16_t>(now.wYear);
  time.month = static_cast<std::int16_t>(now.wMonth);
  time.day = static_cast<std::int16_t>(now.wDay);
  time.hour = static_cast<std::int16_t>(now.wHour);
  time.minute = static_cast<std::int16_t>(now.wMinute);
  time.second = static_cast<std::int16_t>(now.wSecond);
  return time;
}

void WindowsClock::Sleep(std::uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

}  // namespace lumeroth::windows_platform
