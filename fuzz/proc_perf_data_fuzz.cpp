// Feeds the /proc/stat and /proc/meminfo readers arbitrary file contents: the parsers alone,
// and the counters reading three collections of them (so a counter can go backwards, a line
// can vanish, a file can stop being readable). Whatever the files hold, a processor-time
// value is a percentage from 0 to 100 and available memory is a whole number of bytes that
// the file gave, never a crash or a value out of thin air.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/linux/proc_perf_data.h"
#include "platform/perf_data.h"

namespace {

namespace lp = lumeroth::linux_platform;

void CheckPercent(double value) {
  if (!(value >= 0.0 && value <= 100.0)) std::fprintf(stderr, "value %.17g\n", value);
  FUZZ_CHECK(!std::isnan(value) && value >= 0.0 && value <= 100.0);
}

struct Files {
  std::string stat;
  std::string meminfo;
  bool statReadable = true;
  bool meminfoReadable = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto instance = input.ConsumeIntegralInRange<std::int32_t>(0, 3);

  std::vector<Files> collections(3);
  for (Files& files : collections) {
    files.statReadable = input.ConsumeIntegralInRange(0, 15) != 0;
    files.meminfoReadable = input.ConsumeIntegralInRange(0, 15) != 0;
    files.stat = input.ConsumeRandomLengthString(2048);
    files.meminfo = input.ConsumeRandomLengthString(1024);
  }

  // The parsers on their own.
  std::vector<lp::CpuTimes> samples;
  for (const Files& files : collections) {
    if (const auto times = lp::ParseCpuTimes(files.stat, instance)) {
      samples.push_back(*times);
      // Found only where the text names that processor.
      FUZZ_CHECK(files.stat.find("cpu" + std::to_string(instance)) != std::string::npos);
    }
    if (const auto bytes = lp::ParseMemAvailableBytes(files.meminfo)) {
      FUZZ_CHECK(files.meminfo.find("MemAvailable:") != std::string::npos);
    }
  }
  for (const lp::CpuTimes& earlier : samples) {
    for (const lp::CpuTimes& later : samples) {
      CheckPercent(lp::BusyPercent(earlier, later));
    }
    FUZZ_CHECK(lp::BusyPercent(earlier, earlier) == 0.0);
  }

  // The counters, reading the files one collection after another.
  std::size_t collection = 0;
  lp::ProcPerfData perf("/fuzz", [&](const std::string& path, std::string& text) {
    const Files& files = collections[collection];
    const bool stat = path == "/fuzz/stat";
    FUZZ_CHECK(stat || path == "/fuzz/meminfo");
    if (!(stat ? files.statReadable : files.meminfoReadable)) {
      text.clear();
      return false;
    }
    text = stat ? files.stat : files.meminfo;
    return true;
  });
  std::int32_t query = 0;
  std::int32_t cpu = 0;
  std::int32_t memory = 0;
  perf.PdhVbOpenQuery(query);
  const std::string cpuPath = "\\Processor(" + std::to_string(instance) + ")\\% Processor Time";
  FUZZ_CHECK(perf.PdhVbAddCounter(query, cpuPath, cpu) == lumeroth::pdh_status::kSuccess);
  FUZZ_CHECK(perf.PdhVbAddCounter(query, "\\Memory\\Available Bytes", memory) ==
             lumeroth::pdh_status::kSuccess);
  for (collection = 0; collection < collections.size(); ++collection) {
    perf.PdhCollectQueryData(query);
    std::int32_t status = 0;
    const double busy = perf.PdhVbGetDoubleCounterValue(cpu, status);
    CheckPercent(busy);
    if (collection == 0) FUZZ_CHECK(status != lumeroth::pdh_status::kSuccess);
    const double bytes = perf.PdhVbGetDoubleCounterValue(memory, status);
    FUZZ_CHECK(bytes >= 0.0 && bytes == std::floor(bytes));
    if (status != lumeroth::pdh_status::kSuccess) FUZZ_CHECK(bytes == 0.0);
    const Files& files = collections[collection];
    if (status == lumeroth::pdh_status::kSuccess) {
      FUZZ_CHECK(files.meminfoReadable && files.meminfo.find("MemAvailable:") != std::string::npos);
    }
  }
  perf.PdhRemoveCounter(cpu);
  perf.PdhRemoveCounter(memory);
  perf.PdhCloseQuery(query);
  return 0;
}
