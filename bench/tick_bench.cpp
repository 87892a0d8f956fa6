// A whole refresh tick as the programs run it: the timer's handler of the whole program, with
// the system's own counters and clock (on Linux the /proc counters, both files read and parsed
// every tick; on Windows PDH and GetLocalTime), sending the frame to the virtual display that
// decodes every port write, or to a port that does nothing. The tick on the fake counters and
// clock is alongside, for what the real ones add.
//
// The README sets the medians against the wire's floor: 4224 port writes at about 1 us each,
// 4.2 ms a frame on a real parallel port, which no tick here comes near.
#include <benchmark/benchmark.h>

#include <memory>

#ifdef _WIN32
#include "platform/windows/pdh_perf_data.h"
#include "platform/windows/windows_clock.h"
#else
#include <cerrno>

#include "frontends/console/console_popups.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_port.h"
#include "platform/linux/proc_perf_data.h"
#endif
#include "shell/application.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_port.h"
#include "tests/support/fake_program.h"
#include "virtual_display/virtual_display.h"

namespace {

#ifdef _WIN32
using SystemPerfData = lumeroth::windows_platform::PdhPerfData;
using SystemClock = lumeroth::windows_platform::WindowsClock;
#else
using SystemPerfData = lumeroth::linux_platform::ProcPerfData;
using SystemClock = lumeroth::linux_platform::LinuxClock;
#endif

enum class Counters { kSystem, kFake };
enum class Port { kVirtualDisplay, kNull };

// The port, clock and counters a benchmark chooses.
struct Parts {
  Parts(Counters counters, Port wire)
      : perf(counters == Counters::kSystem
                 ? std::unique_ptr<lumeroth::PerfData>(std::make_unique<SystemPerfData>())
                 : MakeFakeCounters()),
        clock(counters == Counters::kSystem
                  ? std::unique_ptr<lumeroth::Clock>(std::make_unique<SystemClock>())
                  : std::make_unique<lumeroth::fake::FakeClock>()),
        port(wire == Port::kVirtualDisplay ? static_cast<lumeroth::PortIO&>(display)
                                           : static_cast<lumeroth::PortIO&>(nullPort)) {
    display.KeepBytes(false);
  }

  static std::unique_ptr<lumeroth::PerfData> MakeFakeCounters() {
    auto fake = std::make_unique<lumeroth::fake::FakePerfData>();
    fake->logCalls = false;
    fake->values[lumeroth::kCPUCounterPath] = 12.5;
    fake->values[lumeroth::kMemCounterPath] = 300000000.0;
    return fake;
  }

  lumeroth::VirtualDisplay display;
  lumeroth::fake::NullPort nullPort;
  std::unique_ptr<lumeroth::PerfData> perf;
  std::unique_ptr<lumeroth::Clock> clock;
  lumeroth::PortIO& port;
};

struct Program : Parts, lumeroth::fake::FakeProgram {
  Program(Counters counters, Port wire)
      : Parts(counters, wire), FakeProgram(port, *clock, *perf, LUMEROTH_FONT_FOLDER) {}
};

void BM_Tick(benchmark::State& state, Counters counters, Port wire) {
  Program program(counters, wire);
  program.app.main.Form_Load();
  if (!program.boxes.boxes.empty()) {
    state.SkipWithError(program.boxes.boxes.front().text.c_str());
    return;
  }
  for (auto _ : state) {
    program.app.main.tmrOneSecond_Timer();
    // The tray's record of icon changes is the fake's, not the program's.
    program.notifyIcon.calls.clear();
  }
  if (!program.boxes.boxes.empty()) state.SkipWithError(program.boxes.boxes.front().text.c_str());
  if (program.display.ViolationCount() != 0) {
    state.SkipWithError("the module saw protocol violations");
  }
}

#ifndef _WIN32
// No parallel port at the address and direct access refused: every write fails. The real
// lookups (the kernel's port list, its I/O ranges) with the last call answered here, so the
// benchmark never writes to a port even where it could, and takes no port lock.
class RefusingPortSystem : public lumeroth::linux_platform::LinuxPortSystem {
 public:
  int Ioperm(unsigned long, unsigned long, bool) override { return EPERM; }
  int LockPort(std::int64_t, std::string&) override { return 0; }
};

// A tick of the headless terminal program (a service) on that port: each failed write is an
// "Error" box, which, with nobody to answer it, goes to the box log and is counted there.
// Beside FakeCountersNullPort it shows what a failing port costs over a working one.
void BM_TickFailingPort(benchmark::State& state) {
  RefusingPortSystem system;
  lumeroth::linux_platform::LinuxPortIO port(system, 0xFFF0);
  lumeroth::console::ConsoleLoop loop;
  lumeroth::console::ConsoleScreen screen(loop, nullptr, nullptr);
  lumeroth::console::ConsoleMessageBoxes boxes(loop, screen);
  std::unique_ptr<lumeroth::PerfData> perf = Parts::MakeFakeCounters();
  lumeroth::fake::FakeClock clock;
  lumeroth::fake::FakeProgram program(port, clock, *perf, LUMEROTH_FONT_FOLDER, 0x7FFFFFFF, &boxes);
  program.app.main.Form_Load();
  for (auto _ : state) {
    program.app.main.tmrOneSecond_Timer();
    program.notifyIcon.calls.clear();
  }
}
#endif

}  // namespace

#ifdef _WIN32
// Under Wine, PDH has neither counter: the query is collected, its values stay 0.
BENCHMARK_CAPTURE(BM_Tick, PdhCountersVirtualDisplay, Counters::kSystem, Port::kVirtualDisplay)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Tick, PdhCountersNullPort, Counters::kSystem, Port::kNull)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
#else
BENCHMARK_CAPTURE(BM_Tick, ProcCountersVirtualDisplay, Counters::kSystem, Port::kVirtualDisplay)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Tick, ProcCountersNullPort, Counters::kSystem, Port::kNull)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_TickFailingPort)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif
BENCHMARK_CAPTURE(BM_Tick, FakeCountersVirtualDisplay, Counters::kFake, Port::kVirtualDisplay)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Tick, FakeCountersNullPort, Counters::kFake, Port::kNull)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
