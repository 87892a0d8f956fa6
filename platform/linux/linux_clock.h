// The local clock from the system's time zone, and real pauses.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace lumeroth::linux_platform {

class LinuxClock : public Clock {
 public:
  LocalTime GetLocalTime() override;
  void Sleep(std::uint32_t milliseconds) override;
};

}  // namespace lumeroth::linux_platform
