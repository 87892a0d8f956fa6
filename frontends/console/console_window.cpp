/*
 * Restarts the loop's timer at construction and on every interval set, even an unchanged one.
 */
#include "frontends/console/console_window.h"

#include <algorithm>
#include <chrono>

namespace lumeroth::console {

ConsoleTimer::ConsoleTimer(ConsoleLoop& loop) : loop_(loop) {
  loop_.RestartTimer(std::chrono::milliseconds(interval_));
}

void ConsoleTimer::SetInterval(std::int32_t milliseconds) {
  // Zero and negatives become 1, so 0 gives a 1 ms period.
  interval_ = std::clamp(milliseconds, 1, MaximumInterval());
  loop_.RestartTimer(std::chrono::milliseconds(interval_));
}

}  // namespace lumeroth::console
