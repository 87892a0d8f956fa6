// A stand-in for the part of Google Benchmark that bench/ uses, for builds that have no Google
// Benchmark: Debian ships it for the native architecture only, so the mingw-w64 builds use this.
// It is not Google Benchmark. What it keeps is what makes the figures comparable: the same
// registration macros, the same loop, iteration counts grown until a run lasts the minimum
// time (0.5 s), wall-clock and thread CPU time per iteration, repetitions with their mean,
// median and standard deviation, and the same console columns. It leaves out everything
// bench/ does not use (ranges, fixtures, threads, complexity, JSON output).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

// Keeps `value` (and what it points to) alive for the optimiser, as Google Benchmark does.
template <typename T>
inline void DoNotOptimize(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}
template <typename T>
inline void DoNotOptimize(T& value) {
  asm volatile("" : "+m,r"(value) : : "memory");
}
inline void ClobberMemory() {
  asm volatile("" : : : "memory");
}

class Counter {
 public:
  Counter(double value = 0.0) : value_(value) {}  // NOLINT: converts as Google's does
  operator double() const { return value_; }      // NOLINT

 private:
  double value_;
};
using UserCounters = std::map<std::string, Counter>;

class State;

namespace internal {

// The clocks one run reads at its start and end.
struct Times {
  double real = 0.0;  // seconds
  double cpu = 0.0;   // seconds of this thread
};
Times Now();

}  // namespace internal

class State {
 public:
  explicit State(std::int64_t iterations) : maxIterations_(iterations) {}

  struct __attribute__((unused)) Value {};

  class Iterator {
   public:
    explicit Iterator(State* state) : state_(state), left_(state ? state->StartLoop() : 0) {}
    Value operator*() const { return {}; }
    Iterator& operator++() {
      --left_;
      return *this;
    }
    bool operator!=(const Iterator&) {
      if (left_ != 0) return true;
      state_->FinishLoop();
      return false;
    }

   private:
    State* state_;
    std::int64_t left_;
  };

  Iterator begin() { return Iterator(this); }
  Iterator end() { return Iterator(nullptr); }

  // Marks the benchmark failed; a loop not yet started does not run.
  void SkipWithError(const char* message);

  std::int64_t iterations() const { return finished_ ? maxIterations_ : 0; }
  bool error_occurred() const { return errorOccurred_; }
  const std::string& error_message() const { return errorMessage_; }
  internal::Times Elapsed() const { return elapsed_; }

  UserCounters counters;

 private:
  std::int64_t StartLoop();
  void FinishLoop();

  std::int64_t maxIterations_;
  bool started_ = false;
  bool finished_ = false;
  bool errorOccurred_ = false;
  std::string errorMessage_;
  internal::Times start_;
  internal::Times elapsed_;
};

namespace internal {

class Benchmark {
 public:
  Benchmark(std::string name, std::function<void(State&)> function)
      : name_(std::move(name)), function_(std::move(function)) {}

  Benchmark* Unit(TimeUnit unit) {
    unit_ = unit;
    return this;
  }
  Benchmark* UseRealTime() {
    if (!useRealTime_) name_ += "/real_time";  // as Google Benchmark names it
    useRealTime_ = true;
    return this;
  }
  // The name it is reported under instead of the function's, as Google Benchmark's Name().
  Benchmark* Name(const std::string& name) {
    name_ = useRealTime_ ? name + "/real_time" : name;
    return this;
  }

  const std::string& Name() const { return name_; }
  TimeUnit TheUnit() const { return unit_; }
  bool UsesRealTime() const { return useRealTime_; }
  void Run(State& state) const { function_(state); }

 private:
  std::string name_;
  std::function<void(State&)> function_;
  TimeUnit unit_ = kNanosecond;
  bool useRealTime_ = false;
};

Benchmark* RegisterBenchmarkInternal(Benchmark* benchmark);

}  // namespace internal

// Runs every registered benchmark the command line selects; the exit status is 0 when all ran
// without error.
int RunMain(int argc, char** argv);

}  // namespace benchmark

#define BENCHMARK_PRIVATE_CONCAT2(a, b) a##b
#define BENCHMARK_PRIVATE_CONCAT(a, b) BENCHMARK_PRIVATE_CONCAT2(a, b)
#define BENCHMARK_PRIVATE_DECLARE                                                     \
  [[maybe_unused]] static ::benchmark::internal::Benchmark* BENCHMARK_PRIVATE_CONCAT( \
      benchmark_uniq_, __COUNTER__)

#define BENCHMARK(function)                                                     \
  BENCHMARK_PRIVATE_DECLARE = ::benchmark::internal::RegisterBenchmarkInternal( \
      new ::benchmark::internal::Benchmark(#function, function))

#define BENCHMARK_CAPTURE(function, test_case_name, ...)                                     \
  BENCHMARK_PRIVATE_DECLARE =                                                                \
      ::benchmark::internal::RegisterBenchmarkInternal(new ::benchmark::internal::Benchmark( \
          #function "/" #test_case_name,                                                     \
          [](::benchmark::State& benchmark_state) { function(benchmark_state, __VA_ARGS__); }))
