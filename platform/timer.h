// The periodic timer of the hidden main window. The window's toolkit owns it and delivers
// its ticks to the main window; the program only ever changes its interval.
#pragma once

#include <cstdint>

namespace lumeroth {

// The interval the timer has from the moment the main window creates it.
inline constexpr std::int32_t kInitialTimerInterval = 1000;

class Timer {
 public:
  virtual ~Timer() = default;

  // The tick period in milliseconds, 1 to MaximumInterval(). The new period counts from the
  // moment of the call. The timer is never stopped by this.
  virtual void SetInterval(std::int32_t milliseconds) = 0;
  virtual std::int32_t Interval() const = 0;
  // The longest period the toolkit's timer can keep.
  virtual std::int32_t MaximumInterval() const = 0;
};

}  // namespace lumeroth
