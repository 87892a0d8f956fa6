// A clock that shows a set time and records pauses instead of sleeping.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace lumeroth::fake {

class FakeClock : public Clock {
 public:
  LocalTime GetLocalTime() override { return now; }
  void Sleep(std::uint32_t milliseconds) override { sleeps.push_back(milliseconds); }

  LocalTime now{2003, 3, 8, 20, 40, 54};
  std::vector<std::uint32_t> sleeps;
};

}  // namespace lumeroth::fake
