/*
 * Answers performance-counter calls from the text of /proc/stat and /proc/meminfo. A caller opens
 * a query, adds counters to it by path, collects, then asks for values. Collecting is the step
 * that reads files: the reader fills text_, the parsers turn it into samples, and each counter
 * keeps its own. Asking for a value works from those samples alone. Handles are positions counted
 * from 1 in two vectors that never shrink, so removing or closing blanks an entry instead of
 * erasing it. Nothing here takes a lock, and text_ and the reader's buffer are reused, so calls
 * must not overlap.
 */
#include "platform/linux/proc_perf_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "platform/numeric.h"

namespace lumeroth::linux_platform {
namespace {

constexpr std::string_view kProcessorPrefix = "\\Processor(";
constexpr std::string_view kProcessorSuffix = ")\\% Processor Time";
constexpr std::string_view kAvailableBytesPath = "\\Memory\\Available Bytes";
constexpr std::string_view kMemAvailableKey = "MemAvailable:";
// /proc/meminfo writes its unit as kB but means 1024 bytes.
constexpr std::uint64_t kBytesPerKilobyte = 1024;
// Fields that make a processor busy; the others (idle, iowait) are idle time.
constexpr std::array<bool, CpuTimes::kFields> kBusyField = {true,  true, true, false,
                                                            false, true, true, true};
// A line with fewer fields is rejected, because without the idle time the busy share would come
// out far too high.
constexpr std::size_t kRequiredCpuFields = 4;  // user, nice, system, idle
// /proc/stat of a machine with a few processors fits; bigger ones grow the buffer once.
constexpr std::size_t kInitialReadCapacity = 16 * 1024;

// Folds ASCII letters only, so matching does not depend on the locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Counter paths are not case-sensitive.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number that makes up the whole of `text`, without sign or leading zeros.
template <typename Int>
std::optional<Int> ParseDecimal(std::string_view text) {
  // "0" passes but "00" and "07" do not, so each number has exactly one accepted spelling.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  for (char c : text) {
    // Checked before from_chars, which would accept a leading minus sign for a signed type.
    if (!IsDigit(c)) return std::nullopt;
  }
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for Int ends here, such as 2147483648 for a 32-bit instance.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The processor instance named by "\Processor(N)\% Processor Time".
std::optional<std::int32_t> ProcessorInstance(std::string_view path) {
  // Prefix and suffix take 11 and 18 characters, so a path needs at least 30, which leaves one for
  // the number. This also keeps the two from overlapping and the subtractions below from wrapping.
  if (path.size() <= kProcessorPrefix.size() + kProcessorSuffix.size()) return std::nullopt;
  if (!SameText(path.substr(0, kProcessorPrefix.size()), kProcessorPrefix)) return std::nullopt;
  if (!SameText(path.substr(path.size() - kProcessorSuffix.size()), kProcessorSuffix)) {
    return std::nullopt;
  }
  // Only a plain number is accepted between the brackets, so "_Total" yields nothing.
  return ParseDecimal<std::int32_t>(path.substr(
      kProcessorPrefix.size(), path.size() - kProcessorPrefix.size() - kProcessorSuffix.size()));
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Splits off the next blank-separated word of `rest`.
std::string_view NextWord(std::string_view& rest) {
  // The blanks after the word stay in `rest` for the next call to skip: "cpu0  12 7" gives "cpu0"
  // and leaves "  12 7". An empty result means no words are left.
  std::size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

// Calls `visit` with each line of `text` (without its line feed) until it returns true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // When no line feed is found, `end` is npos and substr takes all that remains, so an
    // unterminated last line is still visited.
    const std::string_view line = text.substr(0, end);
    if (visit(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// Unlike ParseDecimal this allows leading zeros. A value that does not fit in 64 bits gives
// nothing rather than a wrapped number.
std::optional<std::uint64_t> ParseCount(std::string_view word) {
  if (word.empty()) return std::nullopt;
  for (char c : word) {
    if (!IsDigit(c)) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<CpuTimes> ParseCpuTimes(std::string_view statText, std::int32_t instance) {
  constexpr std::string_view kCpu = "cpu";
  std::optional<CpuTimes> found;
  ForEachLine(statText, [&](std::string_view line) {
    std::string_view rest = line;
    const std::string_view name = NextWord(rest);
    // The line that sums all processors is named just "cpu", with no number after it, and is
    // passed over here.
    if (name.size() <= kCpu.size() || name.substr(0, kCpu.size()) != kCpu) return false;
    const auto number = ParseDecimal<std::int32_t>(name.substr(kCpu.size()));
    if (!number || *number != instance) return false;

    CpuTimes times;
    std::size_t fields = 0;
    // Stops after eight fields. The guest times that newer kernels append are already counted in
    // user and nice, so adding them would count them twice.
    for (std::string_view word = NextWord(rest); !word.empty() && fields < CpuTimes::kFields;
         word = NextWord(rest)) {
      const auto value = ParseCount(word);
      if (!value) return true;  // malformed: the processor's line is there but unusable
      times.ticks[fields++] = *value;
    }
    // "cpu1 10 0 5 85" has just enough fields: the ticks become 10, 0, 5, 85 and the other four
    // stay 0.
    if (fields >= kRequiredCpuFields) found = times;
    return true;
  });
  return found;
}

// If user goes from 100 to 130 and idle from 900 to 970 with the rest unchanged, busy is 30 of a
// total of 100, giving 30.0.
double BusyPercent(const CpuTimes& earlier, const CpuTimes& later) {
  double busy = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < CpuTimes::kFields; ++i) {
    const std::uint64_t a = earlier.ticks[i];
    const std::uint64_t b = later.ticks[i];
    // Compared before subtracting because the counts are unsigned: a field that fell by 1 would
    // otherwise add nearly 2^64 ticks.
    const double delta = static_cast<double>(b > a ? b - a : 0);
    total += delta;
    if (kBusyField[i]) busy += delta;
  }
  // Two identical samples land here, which avoids dividing zero by zero.
  if (total <= 0.0) return 0.0;
  // busy <= total, but with counts past 2^53 the product can round just above 100.
  return std::min(100.0, 100.0 * busy / total);
}

std::optional<std::uint64_t> ParseMemAvailableBytes(std::string_view meminfoText) {
  std::optional<std::uint64_t> found;
  ForEachLine(meminfoText, [&](std::string_view line) {
    std::string_view rest = line;
    if (NextWord(rest) != kMemAvailableKey) return false;
    const auto amount = ParseCount(NextWord(rest));
    const std::string_view unit = NextWord(rest);
    // The line may hold an amount and at most one unit. Anything else ends the search with `found`
    // still empty.
    if (!amount || !NextWord(rest).empty()) return true;
    // An amount without a unit is taken as bytes. "2048 kB" becomes 2097152, while any other unit,
    // or a product beyond 64 bits, leaves no value.
    if (unit.empty()) {
      found = *amount;
    } else if (unit == "kB" &&
               *amount <= std::numeric_limits<std::uint64_t>::max() / kBytesPerKilobyte) {
      found = *amount * kBytesPerKilobyte;
    }
    return true;
  });
  return found;
}

namespace {

// Holds one descriptor per path and a single buffer that all paths share. It cannot be copied.
class KeptOpenFiles {
 public:
  KeptOpenFiles() = default;
  KeptOpenFiles(const KeptOpenFiles&) = delete;
  KeptOpenFiles& operator=(const KeptOpenFiles&) = delete;

  bool Read(const std::string& path, std::string& text) {
    // Cleared first so that both failure returns below leave the caller with empty text.
    text.clear();
    auto found = fds_.find(path);
    if (found == fds_.end()) {
      UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      if (!fd.Valid()) return false;
      found = fds_.emplace(path, std::move(fd)).first;
    }
    // The buffer must not be empty before the loop, since doubling a size of 0 would never grow
    // it.
    if (buffer_.empty()) buffer_.resize(kInitialReadCapacity);
    std::size_t used = 0;
    for (;;) {
      // /proc files report no size: read from the start until the end, growing the kept
      // storage only when a file outgrows it. Nothing is cleared before a read.
      if (used == buffer_.size()) buffer_.resize(2 * buffer_.size());
      // The explicit offset makes each Read start at 0 whatever was read before. The end shows
      // only as a read of 0 bytes, so a file of exactly 16384 bytes still grows the buffer to
      // 32768.
      const ssize_t got = ::pread(found->second.Get(), buffer_.data() + used, buffer_.size() - used,
                                  static_cast<off_t>(used));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        fds_.erase(found);
        return false;
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    text.assign(buffer_.data(), used);
    return true;
  }

 private:
  std::map<std::string, UniqueFd, std::less<>> fds_;
  // Its size is the room available, not the length of the last file. Bytes beyond `used` may be
  // left from an earlier read.
  std::vector<char> buffer_;
};

}  // namespace

// std::function needs a callable that can be copied, which KeptOpenFiles is not, so the lambda
// holds it by shared pointer. Copies of one reader therefore share its descriptors and buffer.
FileReader KeptOpenReader() {
  auto files = std::make_shared<KeptOpenFiles>();
  return [files](const std::string& path, std::string& text) { return files->Read(path, text); };
}

ProcPerfData::ProcPerfData(const std::string& procRoot, FileReader reader)
    : statPath_(procRoot + "/stat"),
      meminfoPath_(procRoot + "/meminfo"),
      reader_(std::move(reader)) {}

// Zero and negative handles are refused before the cast to an unsigned type, where they would turn
// into huge or wrapped indexes.
bool ProcPerfData::QueryOpen(std::int32_t hQuery) const {
  return hQuery >= 1 && static_cast<std::size_t>(hQuery) <= queriesOpen_.size() &&
         queriesOpen_[static_cast<std::size_t>(hQuery) - 1];
}

// The pointer leads into counters_, and adding a counter may move that storage, so use it at once
// and do not keep it.
ProcPerfData::Counter* ProcPerfData::FindCounter(std::int32_t hCounter) {
  if (hCounter < 1 || static_cast<std::size_t>(hCounter) > counters_.size()) return nullptr;
  Counter& counter = counters_[static_cast<std::size_t>(hCounter) - 1];
  return counter.query == 0 ? nullptr : &counter;
}

std::int32_t ProcPerfData::PdhVbOpenQuery(std::int32_t& hQuery) {
  // Closed slots are not reused: open, close, open hands out 1 and then 2, so a stale handle
  // cannot reach a newer query.
  queriesOpen_.push_back(true);
  hQuery = numeric::ToInt32(static_cast<std::int64_t>(queriesOpen_.size()));
  return pdh_status::kSuccess;
}

// On failure hCounter is left untouched. Whether the processor exists is not checked here; a
// missing one shows up as empty samples when collecting.
std::int32_t ProcPerfData::PdhVbAddCounter(std::int32_t hQuery, std::string_view sCounterPath,
                                           std::int32_t& hCounter) {
  if (!QueryOpen(hQuery)) return pdh_status::kInvalidHandle;
  Counter counter;
  counter.query = hQuery;
  if (SameText(sCounterPath, kAvailableBytesPath)) {
    counter.kind = Kind::kAvailableBytes;
  } else if (const auto instance = ProcessorInstance(sCounterPath)) {
    counter.kind = Kind::kProcessorTime;
    counter.instance = *instance;
  } else {
    return pdh_status::kCStatusNoCounter;
  }
  counters_.push_back(counter);
  hCounter = numeric::ToInt32(static_cast<std::int64_t>(counters_.size()));
  return pdh_status::kSuccess;
}

std::int32_t ProcPerfData::PdhCollectQueryData(std::int32_t hQuery) {
  if (!QueryOpen(hQuery)) return pdh_status::kInvalidHandle;
  bool any = false;
  // Each file is read once per collection, however many counters use it; a file that cannot
  // be read gives every counter on it an empty sample.
  for (const Kind kind : {Kind::kProcessorTime, Kind::kAvailableBytes}) {
    bool read = false;
    bool readable = false;
    for (Counter& counter : counters_) {
      if (counter.query != hQuery || counter.kind != kind) continue;
      any = true;
      // The read waits for the first matching counter, so a file that no counter of this query
      // needs is not touched.
      if (!read) {
        readable = reader_(kind == Kind::kProcessorTime ? statPath_ : meminfoPath_, text_);
        read = true;
      }
      if (kind == Kind::kProcessorTime) {
        // The samples shift even when the read failed, so a rate never spans a gap. With
        // collections A, failed, B, C, the value is missing after the failure and after B, and
        // returns at C from B and C.
        counter.earlier = counter.later;
        counter.later = readable ? ParseCpuTimes(text_, counter.instance) : std::nullopt;
      } else {
        counter.bytes = readable ? ParseMemAvailableBytes(text_) : std::nullopt;
      }
    }
  }
  // Success means the query has counters, not that the reads worked. A failed read is reported per
  // counter when its value is asked for.
  return any ? pdh_status::kSuccess : pdh_status::kNoData;
}

// Changes no sample, so asking again before the next collection gives the same value. Callers must
// check `status`, since 0.0 is also a valid reading.
double ProcPerfData::PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) {
  const Counter* counter = FindCounter(hCounter);
  if (counter == nullptr) {
    status = pdh_status::kInvalidHandle;
    return 0.0;
  }
  if (counter->kind == Kind::kProcessorTime) {
    // Like any rate counter, it has no value until two collections have been made.
    if (!counter->earlier || !counter->later) {
      status = pdh_status::kCStatusInvalidData;
      return 0.0;
    }
    status = pdh_status::kSuccess;
    return BusyPercent(*counter->earlier, *counter->later);
  }
  if (!counter->bytes) {
    status = pdh_status::kCStatusInvalidData;
    return 0.0;
  }
  status = pdh_status::kSuccess;
  return static_cast<double>(*counter->bytes);
}

std::int32_t ProcPerfData::PdhRemoveCounter(std::int32_t hCounter) {
  Counter* counter = FindCounter(hCounter);
  if (counter == nullptr) return pdh_status::kInvalidHandle;
  *counter = Counter{};
  return pdh_status::kSuccess;
}

std::int32_t ProcPerfData::PdhCloseQuery(std::int32_t hQuery) {
  if (!QueryOpen(hQuery)) return pdh_status::kInvalidHandle;
  queriesOpen_[static_cast<std::size_t>(hQuery) - 1] = false;
  for (Counter& counter : counters_) {
    // Blanking sets the query to 0, which open queries never have, so FindCounter refuses these
    // handles from now on.
    if (counter.query == hQuery) counter = Counter{};
  }
  return pdh_status::kSuccess;
}

}  // namespace lumeroth::linux_platform
