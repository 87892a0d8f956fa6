/*
 * Plays a performance-counter source from a map of values. A counter must first be added under the
 * one query handle; adding stores its path in handles_, and the handle given back is that path's
 * place in the list, offset by 101. Reading turns the handle back into the path and looks it up in
 * `values`, so a test's change shows at the next read, with no collection in between.
 */
#include "tests/support/fake_perf_data.h"

namespace lumeroth::fake {
namespace {
constexpr std::int32_t kQueryHandle = 1;
constexpr std::int32_t kFirstCounterHandle = 101;
}  // namespace

std::int32_t FakePerfData::PdhVbOpenQuery(std::int32_t& hQuery) {
  if (logCalls) calls.emplace_back("OpenQuery");
  hQuery = kQueryHandle;
  return pdh_status::kSuccess;
}

std::int32_t FakePerfData::PdhVbAddCounter(std::int32_t hQuery, std::string_view sCounterPath,
                                           std::int32_t& hCounter) {
  if (logCalls) calls.push_back("AddCounter " + std::string(sCounterPath));
  if (hQuery != kQueryHandle) return pdh_status::kInvalidHandle;
  if (values.find(sCounterPath) == values.end()) return pdh_status::kCStatusNoCounter;
  // The same path added twice gets two entries and two handles.
  handles_.emplace_back(sCounterPath);
  // The first path gets 101, the third 101 + 3 - 1 = 103.
  hCounter = kFirstCounterHandle + static_cast<std::int32_t>(handles_.size()) - 1;
  return pdh_status::kSuccess;
}

std::int32_t FakePerfData::PdhCollectQueryData(std::int32_t hQuery) {
  if (logCalls) calls.push_back("Collect " + std::to_string(hQuery));
  if (hQuery != kQueryHandle) return pdh_status::kInvalidHandle;
  ++collections;
  return pdh_status::kSuccess;
}

double FakePerfData::PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) {
  if (logCalls) calls.push_back("Read " + std::to_string(hCounter));
  const std::int32_t index = hCounter - kFirstCounterHandle;
  if (index < 0 || index >= static_cast<std::int32_t>(handles_.size())) {
    status = pdh_status::kInvalidHandle;
    return 0.0;
  }
  // A test may take a path out of `values` after its counter was added; that counter then
  // reads like one the platform no longer has.
  const auto value = values.find(handles_[static_cast<std::size_t>(index)]);
  if (value == values.end()) {
    status = pdh_status::kCStatusNoCounter;
    return 0.0;
  }
  status = pdh_status::kSuccess;
  return value->second;
}

std::int32_t FakePerfData::PdhRemoveCounter(std::int32_t hCounter) {
  if (logCalls) calls.push_back("Remove " + std::to_string(hCounter));
  // The path stays in handles_, so handles given out for other counters still point at their own
  // entries.
  return pdh_status::kSuccess;
}

std::int32_t FakePerfData::PdhCloseQuery(std::int32_t hQuery) {
  if (logCalls) calls.push_back("Close " + std::to_string(hQuery));
  return pdh_status::kSuccess;
}

}  // namespace lumeroth::fake
