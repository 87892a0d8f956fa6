/*
 * Reads performance counters through pdh.dll entries found at run time, handing the caller small
 * numbers in place of PDH's pointers. A query is opened, counters are added to it, the query is
 * collected, then counters are read; each later step first turns its number back into a pointer
 * through a table. The tables only grow: closing or removing blanks an element, so a number is not
 * given out twice and a stale one is answered with kInvalidHandle.
 */
#include "platform/windows/pdh_perf_data.h"

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <pdh.h>
#include <pdhmsg.h>

#include <string>

#include "platform/windows/system_library.h"

namespace lumeroth::windows_platform {

// `module` must stay the first member: the entries below are initialised from it in order of
// declaration. An entry that was not found stays null, so each is tested before it is called.
struct PdhPerfData::Library {
  SystemLibrary module{L"pdh.dll"};
  decltype(&::PdhOpenQueryA) openQuery = module.Entry<decltype(openQuery)>("PdhOpenQueryA");
  decltype(&::PdhAddCounterA) addCounter = module.Entry<decltype(addCounter)>("PdhAddCounterA");
  // PdhAddEnglishCounterA came with Windows Vista; older systems only know localised paths.
  decltype(&::PdhAddCounterA) addEnglish =
      module.Entry<decltype(addEnglish)>("PdhAddEnglishCounterA");
  decltype(&::PdhCollectQueryData) collect = module.Entry<decltype(collect)>("PdhCollectQueryData");
  decltype(&::PdhGetFormattedCounterValue) formatted =
      module.Entry<decltype(formatted)>("PdhGetFormattedCounterValue");
  decltype(&::PdhRemoveCounter) removeCounter =
      module.Entry<decltype(removeCounter)>("PdhRemoveCounter");
  decltype(&::PdhCloseQuery) closeQuery = module.Entry<decltype(closeQuery)>("PdhCloseQuery");

  // What a call answers when the library or the entry is missing.
  PDH_STATUS Missing() const {
    // A library that loaded but lacks the entry gives ERROR_PROC_NOT_FOUND; otherwise the load's
    // own error is passed on.
    return static_cast<PDH_STATUS>(module.Loaded() ? ERROR_PROC_NOT_FOUND : module.Error());
  }
};

namespace {

// A handle of the table: element n - 1, when it is in range and still open.
void* Lookup(const std::vector<void*>& table, std::int32_t handle) {
  // Handle 0 needs the first test: it would pass the size test, and 0 - 1 would wrap to a huge
  // index. With two elements, 1 and 2 are looked up, while 0 and 3 give null.
  if (handle < 1 || static_cast<std::size_t>(handle) > table.size()) return nullptr;
  return table[static_cast<std::size_t>(handle) - 1];
}

// The handle is the size after the push: the first is 1, and a table of three gives 4 for element
// 3.
std::int32_t Remember(std::vector<void*>& table, void* pointer) {
  table.push_back(pointer);
  return static_cast<std::int32_t>(table.size());
}

// Blanks the element rather than erasing it, which would shift the later handles. There is no
// range test, so the handle must have passed Lookup first.
void Forget(std::vector<void*>& table, std::int32_t handle) {
  table[static_cast<std::size_t>(handle) - 1] = nullptr;
}

}  // namespace

PdhPerfData::PdhPerfData() : pdh_(std::make_unique<const Library>()) {}

// The body runs before the members are destroyed, so pdh.dll is still loaded while the queries are
// closed.
PdhPerfData::~PdhPerfData() {
  // Closing a query releases its counters too.
  for (void* query : queries_) {
    if (query != nullptr && pdh_->closeQuery != nullptr) pdh_->closeQuery(query);
  }
}

bool PdhPerfData::AddsEnglishPaths() const {
  return pdh_->addEnglish != nullptr;
}

void* PdhPerfData::Query(std::int32_t hQuery) const {
  return Lookup(queries_, hQuery);
}
void* PdhPerfData::Counter(std::int32_t hCounter) const {
  return Lookup(counters_, hCounter);
}

std::int32_t PdhPerfData::PdhVbOpenQuery(std::int32_t& hQuery) {
  PDH_HQUERY query = nullptr;
  if (pdh_->openQuery == nullptr) return static_cast<std::int32_t>(pdh_->Missing());
  const PDH_STATUS status = pdh_->openQuery(nullptr, 0, &query);
  if (status == ERROR_SUCCESS) hQuery = Remember(queries_, query);
  return static_cast<std::int32_t>(status);
}

std::int32_t PdhPerfData::PdhVbAddCounter(std::int32_t hQuery, std::string_view sCounterPath,
                                          std::int32_t& hCounter) {
  void* query = Query(hQuery);
  if (query == nullptr) return pdh_status::kInvalidHandle;
  // A string_view need not end in a null, which PDH's C string must.
  const std::string path(sCounterPath);
  PDH_HCOUNTER counter = nullptr;
  const auto add = pdh_->addEnglish != nullptr ? pdh_->addEnglish : pdh_->addCounter;
  if (add == nullptr) return static_cast<std::int32_t>(pdh_->Missing());
  const PDH_STATUS status = add(query, path.c_str(), 0, &counter);
  if (status == ERROR_SUCCESS) {
    hCounter = Remember(counters_, counter);
    // Pushed in step with counters_, so that element i of both describes the same counter;
    // PdhCloseQuery relies on this.
    counterQueries_.push_back(hQuery);
  }
  return static_cast<std::int32_t>(status);
}

std::int32_t PdhPerfData::PdhCollectQueryData(std::int32_t hQuery) {
  void* query = Query(hQuery);
  if (query == nullptr) return pdh_status::kInvalidHandle;
  if (pdh_->collect == nullptr) return static_cast<std::int32_t>(pdh_->Missing());
  return static_cast<std::int32_t>(pdh_->collect(query));
}

double PdhPerfData::PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) {
  void* counter = Counter(hCounter);
  if (counter == nullptr) {
    status = pdh_status::kInvalidHandle;
    return 0.0;
  }
  PDH_FMT_COUNTERVALUE value;
  value.CStatus = 0;
  value.doubleValue = 0.0;
  const PDH_STATUS result = pdh_->formatted != nullptr
                                ? pdh_->formatted(counter, PDH_FMT_DOUBLE, nullptr, &value)
                                : pdh_->Missing();
  if (result != ERROR_SUCCESS) {
    status = static_cast<std::int32_t>(result);
    return 0.0;
  }
  // The call can succeed while the counter's own data is not valid, so `status` has to be looked
  // at before the value is used.
  status = static_cast<std::int32_t>(value.CStatus);
  return value.doubleValue;
}

std::int32_t PdhPerfData::PdhRemoveCounter(std::int32_t hCounter) {
  void* counter = Counter(hCounter);
  if (counter == nullptr) return pdh_status::kInvalidHandle;
  const PDH_STATUS status =
      pdh_->removeCounter != nullptr ? pdh_->removeCounter(counter) : pdh_->Missing();
  // Dropped whatever PDH answered, so a second removal of the same handle gets kInvalidHandle.
  Forget(counters_, hCounter);
  return static_cast<std::int32_t>(status);
}

std::int32_t PdhPerfData::PdhCloseQuery(std::int32_t hQuery) {
  void* query = Query(hQuery);
  if (query == nullptr) return pdh_status::kInvalidHandle;
  const PDH_STATUS status = pdh_->closeQuery != nullptr ? pdh_->closeQuery(query) : pdh_->Missing();
  Forget(queries_, hQuery);
  // The query took its counters with it.
  for (std::size_t i = 0; i < counters_.size(); ++i) {
    // If counters 1 and 2 belong to query 1 and counter 3 to query 2, closing query 1 blanks
    // elements 0 and 1 only. Left in place, they would hand PDH pointers it has already released.
    if (counterQueries_[i] == hQuery) counters_[i] = nullptr;
  }
  return static_cast<std::int32_t>(status);
}

}  // namespace lumeroth::windows_platform
