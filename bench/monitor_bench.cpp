// One whole refresh tick: clear, date and time, both counters, texts, history, tray level,
// graph and the full frame down a port that does nothing. The display-off and graph-only
// runs show how the tick divides between composing and sending.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "display/noritake_vfd.h"
#include "graphics/vfd_text.h"
#include "monitor/system_info.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_port.h"

namespace {

class NullTray : public lumeroth::LevelIconTray {
 public:
  void TrayChangeIcon(std::int16_t) override {}
};

class Monitor {
 public:
  explicit Monitor(std::int16_t fill) {
    perf.logCalls = false;
    perf.values[lumeroth::kCPUCounterPath] = 12.5;
    perf.values[lumeroth::kMemCounterPath] = 300000000.0;
    lumeroth::LoadFont(LUMEROTH_FONT_PATH, info.FontTable, 5, 7);
    info.iFillGraph = fill;
    info.OpenCounters();
    vfd.lPortAddress = 888;
    vfd.InitializeDisplay();
  }

  // A load that jumps by up to the whole range from one tick to the next: every segment of the
  // graph is steep, the costliest case for the line stepping.
  void NextJumpyLoad() {
    cpu_ = static_cast<double>((step_ * 37) % 101);
    ++step_;
  }
  // A load that climbs and falls one per cent a tick, as a real machine's mostly does.
  void NextSmoothLoad() {
    const int phase = step_ % 200;
    cpu_ = static_cast<double>(phase <= 100 ? phase : 200 - phase);
    ++step_;
  }

  lumeroth::fake::NullPort port;
  lumeroth::fake::RecordingMessageBoxes boxes;
  lumeroth::fake::FakeClock clock;
  lumeroth::modNoritakeVFD vfd{port, boxes, clock};
  lumeroth::fake::FakePerfData perf;
  NullTray tray;
  lumeroth::modSystemInfo info{vfd, perf, clock, tray};

 private:
  double& cpu_ = perf.values[lumeroth::kCPUCounterPath];
  int step_ = 0;
};

enum class Load { kJumpy, kSmooth };

void BM_RefreshScreen(benchmark::State& state, std::int16_t fill, Load load, bool displayOn) {
  Monitor monitor(fill);
  if (!displayOn) monitor.vfd.TurnDisplayOff();
  for (auto _ : state) {
    if (load == Load::kJumpy) {
      monitor.NextJumpyLoad();
    } else {
      monitor.NextSmoothLoad();
    }
    monitor.info.RefreshScreen();
  }
  benchmark::DoNotOptimize(monitor.vfd.DisplayBuffer);
}

void BM_DrawCPUGraphFilled(benchmark::State& state) {
  Monitor monitor(1);
  for (int i = 0; i < lumeroth::modSystemInfo::kHistorySize; ++i) {
    monitor.NextJumpyLoad();
    monitor.info.RefreshScreen();
  }
  for (auto _ : state) monitor.info.DrawCPUGraph(2, 8, 123, 38);
  benchmark::DoNotOptimize(monitor.vfd.DisplayBuffer);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RefreshScreen, Filled, 1, Load::kJumpy, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefreshScreen, Line, 0, Load::kJumpy, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefreshScreen, SmoothLoad, 1, Load::kSmooth, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefreshScreen, DisplayOff, 1, Load::kJumpy, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCPUGraphFilled)->Unit(benchmark::kMicrosecond);
