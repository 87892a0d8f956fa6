// Performance data for tests: counters by path with values a test sets, and a log of calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/perf_data.h"

namespace lumeroth::fake {

class FakePerfData : public PerfData {
 public:
  std::int32_t PdhVbOpenQuery(std::int32_t& hQuery) override;
  std::int32_t PdhVbAddCounter(std::int32_t hQuery, std::string_view sCounterPath,
                               std::int32_t& hCounter) override;
  std::int32_t PdhCollectQueryData(std::int32_t hQuery) override;
  double PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) override;
  std::int32_t PdhRemoveCounter(std::int32_t hCounter) override;
  std::int32_t PdhCloseQuery(std::int32_t hQuery) override;

  // The value each counter path reads; paths not listed cannot be added, and a counter whose
  // path is taken out afterwards reads 0.
  std::map<std::string, double, std::less<>> values;
  // Calls made, e.g. "OpenQuery", "AddCounter \\Memory\\Available Bytes", "Collect 1",
  // "Read 2", "Remove 2", "Close 1". Reserve it before timing-sensitive use: it allocates.
  std::vector<std::string> calls;
  bool logCalls = true;
  std::int32_t collections = 0;

 private:
  std::vector<std::string> handles_;  // counter handle n names handles_[n - 101]
};

}  // namespace lumeroth::fake
