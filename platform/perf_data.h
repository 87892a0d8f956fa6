// The performance-data library: one query holding counters named by path. Every operation
// returns a status; the monitor never examines one.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumeroth {

class PerfData {
 public:
  virtual ~PerfData() = default;

  virtual std::int32_t PdhVbOpenQuery(std::int32_t& hQuery) = 0;
  // Writes hCounter only when the counter could be added.
  virtual std::int32_t PdhVbAddCounter(std::int32_t hQuery, std::string_view sCounterPath,
                                       std::int32_t& hCounter) = 0;
  virtual std::int32_t PdhCollectQueryData(std::int32_t hQuery) = 0;
  // The counter's current value; `status` receives the counter status.
  virtual double PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) = 0;
  virtual std::int32_t PdhRemoveCounter(std::int32_t hCounter) = 0;
  virtual std::int32_t PdhCloseQuery(std::int32_t hQuery) = 0;
};

// Status values the platform layers return (the same numbers the Windows library uses).
namespace pdh_status {
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kCStatusInvalidData = static_cast<std::int32_t>(0xC0000BBAu);
inline constexpr std::int32_t kCStatusNoCounter = static_cast<std::int32_t>(0xC0000BB9u);
inline constexpr std::int32_t kInvalidHandle = static_cast<std::int32_t>(0xC0000BBCu);
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0xC0000BBDu);
inline constexpr std::int32_t kNoData = static_cast<std::int32_t>(0x800007D5u);
}  // namespace pdh_status

}  // namespace lumeroth
