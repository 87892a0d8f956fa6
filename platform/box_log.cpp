#include "platform/box_log.h"

namespace lumeroth {

BoxLog::~BoxLog() {
  WriteRepeats();
}

void BoxLog::Write(const std::string& line) {
  const auto found = repeats_.find(line);
  if (found == repeats_.end()) {
    if (repeats_.size() < kRemembered) repeats_.emplace(line, 0);
    std::fprintf(out_, "%s\n", line.c_str());
  } else {
    ++found->second;
  }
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
