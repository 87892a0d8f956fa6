// The local clock and the one pause the display initialisation makes.
#pragma once

#include <cstdint>

namespace lumeroth {

struct LocalTime {
  std::int16_t year = 0;    // e.g. 2003
  std::int16_t month = 0;   // 1..12
  std::int16_t day = 0;     // 1..31
  std::int16_t hour = 0;    // 0..23
  std::int16_t minute = 0;  // 0..59
  std::int16_t second = 0;  // 0..59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime GetLocalTime() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

}  // namespace lumeroth
