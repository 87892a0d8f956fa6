// Performance data through the Windows performance-data library (pdh.dll, loaded from the
// system folder when the object is made). Counters are added
// by their English paths where the system has PdhAddEnglishCounterA, so the fixed paths work
// on every language of Windows; otherwise by PdhAddCounterA. PDH's handles are pointers, so
// the 32-bit handles the program keeps are numbers of this object's table, never 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/perf_data.h"

namespace lumeroth::windows_platform {

class PdhPerfData : public PerfData {
 public:
  PdhPerfData();
  ~PdhPerfData() override;  // closes every query still open
  PdhPerfData(const PdhPerfData&) = delete;
  PdhPerfData& operator=(const PdhPerfData&) = delete;

  // Each returns PDH's own status; a handle this object did not give out is
  // pdh_status::kInvalidHandle, and every call fails with the system's error while the
  // library cannot be loaded. The handle arguments are written only on success.
  std::int32_t PdhVbOpenQuery(std::int32_t& hQuery) override;
  std::int32_t PdhVbAddCounter(std::int32_t hQuery, std::string_view sCounterPath,
                               std::int32_t& hCounter) override;
  std::int32_t PdhCollectQueryData(std::int32_t hQuery) override;
  // The value formatted as a double; `status` receives the counter's status, or the call's
  // when formatting failed (the value is then 0).
  double PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) override;
  std::int32_t PdhRemoveCounter(std::int32_t hCounter) override;
  std::int32_t PdhCloseQuery(std::int32_t hQuery) override;

  // Whether counters are added by their English paths on this system.
  bool AddsEnglishPaths() const;

 private:
  struct Library;  // pdh.dll and its entries

  void* Query(std::int32_t hQuery) const;
  void* Counter(std::int32_t hCounter) const;

  std::unique_ptr<const Library> pdh_;
  std::vector<void*> queries_;                // handle n is element n - 1; null once closed
  std::vector<void*> counters_;               // likewise
  std::vector<std::int32_t> counterQueries_;  // the query of each counter
};

}  // namespace lumeroth::windows_platform
