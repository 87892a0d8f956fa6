// Performance data from /proc: the processor-time counter of one processor from its cpuN line
// of /proc/stat, and available memory from MemAvailable in /proc/meminfo.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/perf_data.h"

namespace lumeroth::linux_platform {

// The cumulative times of one processor in clock ticks, as /proc/stat lists them: user, nice,
// system, idle, iowait, irq, softirq, steal. Kernels that list fewer have the rest at 0.
struct CpuTimes {
  static constexpr std::size_t kFields = 8;
  std::array<std::uint64_t, kFields> ticks{};
  friend bool operator==(const CpuTimes&, const CpuTimes&) = default;
};

// The times of processor `instance` (the line "cpuN ..."), or nothing when the text has no
// such line or it is malformed.
std::optional<CpuTimes> ParseCpuTimes(std::string_view statText, std::int32_t instance);

// The busy share, 0..100, of the time between two samples, iowait counted as idle. Each field
// that went backwards (a counter reset) counts as no time at all; no time at all gives 0.
double BusyPercent(const CpuTimes& earlier, const CpuTimes& later);

// MemAvailable in bytes, or nothing when the line is missing or malformed.
std::optional<std::uint64_t> ParseMemAvailableBytes(std::string_view meminfoText);

// Reads the whole file at `path` into `text`, reusing its storage. False when the file cannot
// be opened or read; `text` is then empty.
using FileReader = std::function<bool(const std::string& path, std::string& text)>;

// A reader that opens each path once and from then on reads it again from its start with
// pread, into storage it keeps: what the counters use every tick. A file that fails is opened
// afresh on the next read.
FileReader KeptOpenReader();

class ProcPerfData : public PerfData {
 public:
  // `procRoot` is where stat and meminfo are read from; `reader` reads them.
  explicit ProcPerfData(const std::string& procRoot = "/proc",
                        FileReader reader = KeptOpenReader());

  std::int32_t PdhVbOpenQuery(std::int32_t& hQuery) override;
  std::int32_t PdhVbAddCounter(std::int32_t hQuery, std::string_view sCounterPath,
                               std::int32_t& hCounter) override;
  std::int32_t PdhCollectQueryData(std::int32_t hQuery) override;
  double PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) override;
  std::int32_t PdhRemoveCounter(std::int32_t hCounter) override;
  std::int32_t PdhCloseQuery(std::int32_t hQuery) override;

 private:
  enum class Kind { kProcessorTime, kAvailableBytes };
  struct Counter {
    std::int32_t query = 0;  // 0 once removed
    Kind kind = Kind::kAvailableBytes;
    std::int32_t instance = 0;
    // Processor time is a rate: its value needs the samples of the last two collections.
    // A collection that could not read the processor's line leaves an empty sample.
    std::optional<CpuTimes> earlier;
    std::optional<CpuTimes> later;
    // Available bytes from the last collection.
    std::optional<std::uint64_t> bytes;
  };

  bool QueryOpen(std::int32_t hQuery) const;
  Counter* FindCounter(std::int32_t hCounter);

  std::string statPath_;
  std::string meminfoPath_;
  FileReader reader_;
  std::vector<bool> queriesOpen_;  // query handle n is element n - 1
  std::vector<Counter> counters_;  // counter handle n is element n - 1
  std::string text_;               // reused by every collection
};

}  // namespace lumeroth::linux_platform
