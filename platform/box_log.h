// Message boxes that nobody can answer (a service, a scripted run, a program that is ending),
// written to standard error instead. A box seen before is not written again at once: how often
// it came back is written once a minute and at the end, so a port that fails every write
// cannot flood the journal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace lumeroth {

class BoxLog {
 public:
  explicit BoxLog(std::FILE* out = stderr) : out_(out) {}
  ~BoxLog();
  BoxLog(const BoxLog&) = delete;
  BoxLog& operator=(const BoxLog&) = delete;

  // Writes the box's line the first time it is seen, else counts it.
  void Write(const std::string& line);
  // The line last given to Write, once more, without looking it up: what a port that fails
  // every write costs is a count. The clock for the minute's summary is read on every 64th.
  void WriteAgain(std::uint64_t times = 1);
  // Writes how often each box came back since it was last said.
  void WriteRepeats();

  static constexpr std::chrono::seconds kRepeatSummary{60};
  static constexpr std::size_t kRemembered = 256;  // boxes beyond these are always written

 private:
  std::FILE* out_;
  void SummariseWhenDue();

  std::map<std::string, std::uint64_t, std::less<>> repeats_;  // line -> times since said
  std::chrono::steady_clock::time_point lastSummary_ = std::chrono::steady_clock::now();
  // The line last written: its entry, or, past the remembered ones, the line itself.
  std::map<std::string, std::uint64_t, std::less<>>::iterator last_ = repeats_.end();
  std::string lastUnremembered_;
  std::uint32_t againSinceClock_ = 0;
};

}  // namespace lumeroth
