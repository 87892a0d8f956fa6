/*
 * Prints a line when it is first met and counts its returns in a map, whose counts a periodic
 * summary prints and resets to zero. Write leaves behind either a map entry or a copy of the line,
 * and WriteAgain uses that to repeat it without a lookup.
 */
#include "platform/box_log.h"

namespace lumeroth {

BoxLog::~BoxLog() {
  WriteRepeats();
}

void BoxLog::Write(const std::string& line) {
  last_ = repeats_.find(line);
  lastUnremembered_.clear();
  if (last_ == repeats_.end()) {
    if (repeats_.size() < kRemembered) {
      last_ = repeats_.emplace(line, 0).first;
    } else {
      // With the map full, last_ stays at end(), which sends WriteAgain to this copy; an empty
      // copy prints nothing there.
      lastUnremembered_ = line;
    }
    std::fprintf(out_, "%s\n", line.c_str());
  } else {
    ++last_->second;
  }
  SummariseWhenDue();
}

void BoxLog::WriteAgain(std::uint64_t times) {
  if (last_ == repeats_.end()) {
    for (std::uint64_t i = 0; i < times && !lastUnremembered_.empty(); ++i) {
      std::fprintf(out_, "%s\n", lastUnremembered_.c_str());
    }
  } else {
    last_->second += times;
  }
  constexpr std::uint32_t kClockEvery = 64;
  if (++againSinceClock_ >= kClockEvery) {
    againSinceClock_ = 0;
    SummariseWhenDue();
  }
}

void BoxLog::SummariseWhenDue() {
  if (std::chrono::steady_clock::now() - lastSummary_ >= kRepeatSummary) WriteRepeats();
}

void BoxLog::WriteRepeats() {
  for (auto& [line, count] : repeats_) {
    if (count == 0) continue;
    std::fprintf(out_, "%s (%llu more times)\n", line.c_str(),
                 static_cast<unsigned long long>(count));
    count = 0;
  }
  lastSummary_ = std::chrono::steady_clock::now();
}

}  // namespace lumeroth
