// The local clock (GetLocalTime) and real pauses (Sleep).
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace lumeroth::windows_platform {

class WindowsClock : public Clock {
 public:
  LocalTime GetLocalTime() override;
  void Sleep(std::uint32_t milliseconds) override;
};

}  // namespace lumeroth::windows_platform
