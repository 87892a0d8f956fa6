// The runner of the Google Benchmark stand-in (see benchmark/benchmark.h).
#include "benchmark/benchmark.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace benchmark {
namespace internal {
namespace {

// Built on first use, so a registration made while another translation unit's statics are being
// initialised still finds a constructed vector. It owns the benchmarks until the program exits.
std::vector<std::unique_ptr<Benchmark>>& Registry() {
  static std::vector<std::unique_ptr<Benchmark>> benchmarks;
  return benchmarks;
}

// User and kernel time of the calling thread alone, so work a benchmark hands to other threads is
// not in it. A failed query counts as 0.
double ThreadCpuSeconds() {
#ifdef _WIN32
  FILETIME creation, exit, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) {
    // The halves are 32 bits each, so the high one is widened before the shift: high 1, low 0
    // gives 4294967296 units, about 429.5 s.
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns units
#else
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

}  // namespace

// The steady clock never goes backwards, so a change of the system time can't distort a measured
// interval. Only the difference of two readings means anything.
Times Now() {
  const auto real = std::chrono::steady_clock::now().time_since_epoch();
  return {std::chrono::duration<double>(real).count(), ThreadCpuSeconds()};
}

// Takes ownership of the pointer. The returned one stays good for further set-up calls, since
// growth of the registry moves the owning pointers and not the benchmarks.
Benchmark* RegisterBenchmarkInternal(Benchmark* benchmark) {
  Registry().emplace_back(benchmark);
  return benchmark;
}

}  // namespace internal

// The first message wins; later calls leave it in place. A call after the loop still turns the
// whole run into an error row, because RunOnce looks at the error before the times.
void State::SkipWithError(const char* message) {
  if (!errorOccurred_) errorMessage_ = message;
  errorOccurred_ = true;
}

// The clock is read last, so whatever the benchmark prepared before its loop stays out of the
// time. After an earlier error the count is 0 and no clock is started.
std::int64_t State::StartLoop() {
  started_ = true;
  if (errorOccurred_) return 0;
  start_ = internal::Now();
  return maxIterations_;
}

void State::FinishLoop() {
  // Read before the checks so that they are not timed.
  const internal::Times end = internal::Now();
  if (!started_ || errorOccurred_) return;
  elapsed_ = {end.real - start_.real, end.cpu - start_.cpu};
  finished_ = true;
}

namespace {

using internal::Benchmark;

struct Options {
  int repetitions = 1;
  bool aggregatesOnly = false;
  double minTime = 0.5;
  std::string filter = ".";
};

// One repetition, or one statistic over all of them, in which case iterations holds the number of
// repetitions. When error is not empty the figures were never filled in.
struct Row {
  std::string name;
  double real = 0.0;  // per iteration, in the benchmark's unit
  double cpu = 0.0;
  std::int64_t iterations = 0;
  UserCounters counters;
  std::string error;
};

bool ParseBool(std::string_view text, bool& out) {
  if (text == "true" || text == "1" || text == "yes") {
    out = true;
  } else if (text == "false" || text == "0" || text == "no") {
    out = false;
  } else {
    return false;
  }
  return true;
}

// Stops at the first bad flag, leaving the earlier ones applied; a repeated flag overrides its
// predecessor.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string_view flag, std::string_view& out) {
      if (arg.substr(0, flag.size()) != flag) return false;
      out = arg.substr(flag.size());
      return true;
    };
    std::string_view text;
    bool ok = true;
    if (value("--benchmark_repetitions=", text)) {
      char* end = nullptr;
      const std::string number(text);
      const long n = std::strtol(number.c_str(), &end, 10);
      // The end pointer rejects trailing text such as "3x", and the range rejects 0 as well as the
      // limit value strtol returns on overflow. The narrowed number stored next is used only if
      // this check passed.
      ok = !number.empty() && *end == '\0' && n >= 1 && n <= 100000;
      options.repetitions = static_cast<int>(n);
    } else if (value("--benchmark_report_aggregates_only=", text)) {
      ok = ParseBool(text, options.aggregatesOnly);
    } else if (value("--benchmark_min_time=", text)) {
      std::string number(text);
      // Both "0.5" and "0.5s" are accepted; a lone "s" becomes empty and is refused below.
      if (!number.empty() && number.back() == 's') number.pop_back();
      char* end = nullptr;
      options.minTime = std::strtod(number.c_str(), &end);
      ok = !number.empty() && *end == '\0' && options.minTime > 0.0;
    } else if (value("--benchmark_filter=", text)) {
      options.filter = text == "all" ? "." : std::string(text);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr,
                   "%s: unrecognized or bad flag: %s\n"
                   "flags: --benchmark_filter=REGEX --benchmark_repetitions=N\n"
                   "       --benchmark_report_aggregates_only=true|false "
                   "--benchmark_min_time=SECONDS\n",
                   argv[0], argv[i]);
      return false;
    }
  }
  return true;
}

// Factor from seconds to the unit. Nanoseconds share the final return, which also covers a value
// outside the enumerators.
double UnitMultiplier(TimeUnit unit) {
  switch (unit) {
    case kSecond:
      return 1.0;
    case kMillisecond:
      return 1e3;
    case kMicrosecond:
      return 1e6;
    case kNanosecond:
      break;
  }
  return 1e9;
}

const char* UnitName(TimeUnit unit) {
  switch (unit) {
    case kSecond:
      return "s";
    case kMillisecond:
      return "ms";
    case kMicrosecond:
      return "us";
    case kNanosecond:
      break;
  }
  return "ns";
}

// Fewer decimals as the value grows: 0.5 prints as 0.500 and 12.34 as 12.3.
std::string FormatTime(double time) {
  char text[32];
  const char* format = time < 1.0     ? "%10.3f"
                       : time < 10.0  ? "%10.2f"
                       : time < 100.0 ? "%10.1f"
                                      : "%10.0f";
  std::snprintf(text, sizeof text, format, time);
  return text;
}

// Scales by thousands, not 1024: 4224 prints as 4.224k. Values beyond G stay in G.
std::string FormatCounter(double value) {
  static const char* const kPrefixes[] = {"", "k", "M", "G"};
  int prefix = 0;
  while (std::fabs(value) >= 1000.0 && prefix < 3) {
    value /= 1000.0;
    ++prefix;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.4g%s", value, kPrefixes[prefix]);
  return text;
}

void Print(const Row& row, const Benchmark& benchmark, std::size_t width) {
  if (!row.error.empty()) {
    std::printf("%-*s ERROR OCCURRED: '%s'\n", static_cast<int>(width), row.name.c_str(),
                row.error.c_str());
    return;
  }
  const char* unit = UnitName(benchmark.TheUnit());
  std::printf("%-*s %s %-2s %s %-2s %12lld", static_cast<int>(width), row.name.c_str(),
              FormatTime(row.real).c_str(), unit, FormatTime(row.cpu).c_str(), unit,
              static_cast<long long>(row.iterations));
  for (const auto& [name, counter] : row.counters) {
    std::printf(" %s=%s", name.c_str(), FormatCounter(counter).c_str());
  }
  std::printf("\n");
  std::fflush(stdout);
}

// One repetition of `iterations`, as a row (times per iteration in the benchmark's unit).
Row RunOnce(const Benchmark& benchmark, std::int64_t iterations, internal::Times& total) {
  State state(iterations);
  benchmark.Run(state);
  Row row;
  row.name = benchmark.Name();
  // Checked before the iteration count, since a benchmark skipped ahead of its loop has run no
  // iterations either and should show its own message.
  if (state.error_occurred()) {
    row.error = state.error_message();
    return row;
  }
  if (state.iterations() == 0) {
    row.error = "the benchmark did not run its loop";
    return row;
  }
  total = state.Elapsed();
  // With 0.5 s for 1000 iterations in microseconds the scale is 1000, giving 500 us each. Counters
  // are copied below without this scaling.
  const double scale = UnitMultiplier(benchmark.TheUnit()) / static_cast<double>(iterations);
  row.real = total.real * scale;
  row.cpu = total.cpu * scale;
  row.iterations = iterations;
  row.counters = state.counters;
  return row;
}

// Grows the iteration count until one run lasts the minimum time, as Google Benchmark does;
// the run that does is the first repetition.
Row FirstRepetition(const Benchmark& benchmark, double minTime, std::int64_t& iterations) {
  constexpr std::int64_t kMaxIterations = 1000000000;
  iterations = 1;
  for (;;) {
    internal::Times total;
    Row row = RunOnce(benchmark, iterations, total);
    if (!row.error.empty()) return row;
    const double seconds = benchmark.UsesRealTime() ? total.real : total.cpu;
    if (seconds >= minTime || iterations >= kMaxIterations) return row;
    // Aims 40% past the minimum: 0.1 s for one iteration against 0.5 s gives a multiplier of 7.
    // The 1e-9 floor avoids dividing by a time of zero.
    double multiplier = minTime * 1.4 / std::max(seconds, 1e-9);
    // A run of a tenth of the minimum or less is too short to extrapolate from, so growth is
    // tenfold instead.
    if (seconds / minTime <= 0.1) multiplier = 10.0;
    // At least one more iteration each round: 0.49 s for one iteration gives 1.43, which would
    // truncate back to 1 and never advance.
    const double next = std::max(multiplier * static_cast<double>(iterations),
                                 static_cast<double>(iterations) + 1.0);
    // Capped while still a double, so the conversion can't overflow; reaching the cap ends the
    // loop even if the time is still short.
    iterations = static_cast<std::int64_t>(std::min(next, static_cast<double>(kMaxIterations)));
  }
}

// Needs at least one row, all of them without errors. Counter names come from the first row, and a
// later row lacking one makes at() throw.
std::vector<Row> Aggregates(const std::vector<Row>& rows) {
  const auto n = static_cast<double>(rows.size());
  const auto aggregate = [&](const char* suffix, auto statistic) {
    Row out;
    out.name = rows.front().name + suffix;
    std::vector<double> real, cpu;
    for (const Row& row : rows) {
      real.push_back(row.real);
      cpu.push_back(row.cpu);
    }
    out.real = statistic(real);
    out.cpu = statistic(cpu);
    out.iterations = static_cast<std::int64_t>(rows.size());
    for (const auto& [name, counter] : rows.front().counters) {
      std::vector<double> values;
      for (const Row& row : rows) values.push_back(row.counters.at(name));
      out.counters[name] = statistic(values);
    }
    return out;
  };
  const auto mean = [&](std::vector<double> v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return sum / n;
  };
  // Sorts its own copy, leaving the caller's order alone. For 4, 1, 3, 2 the middle pair is 2 and
  // 3, giving 2.5.
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t half = v.size() / 2;
    return v.size() % 2 == 1 ? v[half] : (v[half - 1] + v[half]) / 2.0;
  };
  // Sample deviation, dividing by n - 1: 2 and 4 give the square root of 2, about 1.414. A single
  // value returns 0 instead of dividing by zero.
  const auto stddev = [&](std::vector<double> v) {
    if (v.size() < 2) return 0.0;
    const double m = mean(v);
    double squares = 0.0;
    for (double x : v) squares += (x - m) * (x - m);
    return std::sqrt(squares / (n - 1.0));
  };
  return {aggregate("_mean", mean), aggregate("_median", median), aggregate("_stddev", stddev)};
}

}  // namespace

// Returns 2 for a bad flag or filter, 1 when nothing matches or a benchmark fails, otherwise 0.
// One failure does not stop the benchmarks after it.
int RunMain(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  std::regex filter;
  try {
    filter = std::regex(options.filter, std::regex::extended);
  } catch (const std::regex_error&) {
    std::fprintf(stderr, "%s: bad --benchmark_filter: %s\n", argv[0], options.filter.c_str());
    return 2;
  }

  std::vector<const Benchmark*> selected;
  std::size_t width = 10;
  for (const auto& benchmark : internal::Registry()) {
    // The pattern may match anywhere in the name, so "Clear" selects BM_ClearDisplayBuffer.
    if (!std::regex_search(benchmark->Name(), filter)) continue;
    selected.push_back(benchmark.get());
    // Seven characters leave room for "_median" and "_stddev", the longest suffixes.
    width = std::max(width, benchmark->Name().size() + (options.repetitions > 1 ? 7 : 0));
  }
  if (selected.empty()) {
    std::fprintf(stderr, "%s: no benchmark matches %s\n", argv[0], options.filter.c_str());
    return 1;
  }

  const std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::printf("%s\nRunning %s (the project's Google Benchmark stand-in)\nRun on %u CPUs\n", date,
              argv[0], std::thread::hardware_concurrency());
  // 43 covers the header's columns of 13, 15 and 12 characters and the three spaces before them.
  const std::string rule(width + 43, '-');
  std::printf("%s\n%-*s %13s %15s %12s\n%s\n", rule.c_str(), static_cast<int>(width), "Benchmark",
              "Time", "CPU", "Iterations", rule.c_str());

  bool failed = false;
  for (const Benchmark* benchmark : selected) {
    std::int64_t iterations = 0;
    // The run that settles the iteration count also serves as the first result; the later
    // repetitions reuse that count so their figures compare.
    std::vector<Row> rows{FirstRepetition(*benchmark, options.minTime, iterations)};
    const auto repetitions = static_cast<std::size_t>(options.repetitions);
    // Ignored for a single repetition, which has no aggregates and would otherwise print nothing.
    const bool aggregatesOnly = repetitions > 1 && options.aggregatesOnly;
    for (;;) {
      // Taken afresh each round, because the push_back at the end may reallocate the rows. An
      // error here ends this benchmark without aggregates.
      const Row& last = rows.back();
      if (!last.error.empty()) {
        Print(last, *benchmark, width);
        failed = true;
        break;
      }
      if (!aggregatesOnly) Print(last, *benchmark, width);
      if (rows.size() == repetitions) {
        if (repetitions > 1) {
          for (const Row& row : Aggregates(rows)) Print(row, *benchmark, width);
        }
        break;
      }
      internal::Times ignored;
      rows.push_back(RunOnce(*benchmark, iterations, ignored));
    }
  }
  return failed ? 1 : 0;
}

}  // namespace benchmark
