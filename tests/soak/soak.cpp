// The whole program for a long run on the fake clock and counters, as a user would leave it
// running: the CPU reading sweeps below 0, through 0..100 and past 100 (and is NaN once),
// available memory sweeps from 0 to past 4 GiB, the clock runs on through days and years,
// and in between the display is switched off and on and reinitialised, the Preferences are
// applied, cancelled and refused, and the About box is opened and closed.
//
// The NaN has no whole number for the CPU history, so its tick ends in the overflow report
// (6) and the next tick goes on; that is the one "Error" box the run may show.
//
// Nothing may go wrong that the program does not mean: no box but the refresh time's own
// "Input Error" when a bad time is entered, no protocol flag on the wire, no failure out of a
// tick, a picture on the module that is the frame the program composed, a timer that always
// keeps its interval, and a heap that holds no more over the last tenth of the run than it
// did over the first. Under the sanitizer preset the leak checker runs at the end.
//
//   lumeroth_soak [--ticks N]      default 1,000,000; CTest runs a short one

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "shell/application.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_program.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::test {
namespace {

std::int64_t g_ticks = 1'000'000;

constexpr char kRefreshTime[] = "txtRefreshTime";
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// The program wired to fakes that keep nothing from one step to the next, so that what the
// heap holds is the program's own.
struct Parts {
  VirtualDisplay display;
  fake::FakeClock clock;
  fake::FakePerfData perf;
};

struct Program : Parts, fake::FakeProgram {
  Program() : FakeProgram(display, clock, perf, LUMEROTH_SOURCE_DIR "/graphics") {
    perf.logCalls = false;
    perf.values[kCPUCounterPath] = 0.0;
    perf.values[kMemCounterPath] = 0.0;
    display.KeepBytes(false);
  }
};

// One second on, with the carries; every month has 28 days, which is enough to turn years.
void NextSecond(LocalTime& t) {
  if (++t.second < 60) return;
  t.second = 0;
  if (++t.minute < 60) return;
  t.minute = 0;
  if (++t.hour < 24) return;
  t.hour = 0;
  if (++t.day <= 28) return;
  t.day = 1;
  if (++t.month <= 12) return;
  t.month = 1;
  ++t.year;
}

// -20 to 120 in steps of 0.1, over and over; NaN once, half way.
double CpuAt(std::int64_t tick) {
  if (tick == g_ticks / 2) return std::numeric_limits<double>::quiet_NaN();
  return -20.0 + 0.1 * static_cast<double>(tick % 1401);
}

// 0 to 5 GiB, over and over.
double MemoryAt(std::int64_t tick) {
  return std::round(5.0 * kGiB * static_cast<double>(tick % 997) / 996.0);
}

// Opens the Preferences, enters a refresh time, sometimes flips a check box, and leaves in
// one of the four ways. Returns whether the time entered is one the box refuses.
bool UsePreferences(Program& p, std::int64_t round) {
  static constexpr std::string_view kTimes[] = {"250", "0", "1e12", "abc", "1000", "0.4", "007"};
  static constexpr bool kRefused[] = {false, true, false, true, false, false, false};
  const std::size_t which = static_cast<std::size_t>(round) % std::size(kTimes);

  p.app.main.mnuPreferences_Click();
  fake::FakeDialog* dialog = p.dialogs.Open("Preferences");
  if (dialog == nullptr) {
    ADD_FAILURE() << "the Preferences did not open";
    return false;
  }
  dialog->Activate();
  dialog->Paste(kRefreshTime, kTimes[which]);
  dialog->Type(kRefreshTime, round % 2 == 0 ? "5\b" : "x");
  if (round % 3 == 0) dialog->Toggle("chkEnableCPUIcon");
  if (round % 5 == 0) dialog->Toggle("chkFillGraph");
  // Leaving the box: a refused time complains and takes the focus back.
  dialog->Focus("chkFillGraph");
  switch (round % 4) {
    case 0:
      dialog->Click("cmdApply");
      dialog->Click("cmdCancel");
      break;
    case 1:
      dialog->Click("cmdOk");
      break;
    case 2:
      dialog->Click("cmdCancel");
      break;
    default:
      dialog->PressCloseBox();
      break;
  }
  if (dialog->open) dialog->Click("cmdCancel");
  if (dialog->open) ADD_FAILURE() << "the Preferences stayed open";
  return kRefused[which];
}

void UseAbout(Program& p) {
  p.app.main.mnuAbout_Click();
  fake::FakeDialog* dialog = p.dialogs.Open("About Lumeroth");
  if (dialog == nullptr) {
    ADD_FAILURE() << "the About box did not open";
    return;
  }
  dialog->Click("cmdOk");
  if (dialog->open) ADD_FAILURE() << "the About box stayed open";
}

// Frees a record of the fakes, storage and all.
template <typename T>
void Drop(T& record) {
  T().swap(record);
}

// What the fakes recorded of a step is checked and then freed, so that they do not pile it
// up over the run (nor keep the storage of the busiest step).
void Forget(Program& p) {
  Drop(p.boxes.boxes);
  Drop(p.notifyIcon.calls);
  Drop(p.timer.intervalsSet);
  Drop(p.iconHandles.destroyed);
  Drop(p.clock.sleeps);
  std::erase_if(p.dialogs.dialogs, [](const auto& dialog) { return !dialog->open; });
  p.dialogs.dialogs.shrink_to_fit();
}

TEST(Soak, RunsOnWithoutFaultsFlagsLeaksOrGrowth) {
  ASSERT_GE(g_ticks, 10000) << "too short to compare the heap over its first and last part";
  // A tenth of the run, but long enough to hold every kind of step a few times over.
  const std::int64_t window = std::max(g_ticks / 10, std::min<std::int64_t>(g_ticks / 2, 10000));
  Program p;
  p.app.main.Form_Load();
  ASSERT_TRUE(p.boxes.boxes.empty()) << p.boxes.boxes.front().text;
  ASSERT_TRUE(p.display.On());
  Forget(p);

  std::size_t firstPeak = 0;
  std::size_t lastPeak = 0;
  std::int64_t preferencesRound = 0;
  for (std::int64_t tick = 0; tick < g_ticks; ++tick) {
    NextSecond(p.clock.now);
    p.perf.values.find(kCPUCounterPath)->second = CpuAt(tick);
    p.perf.values.find(kMemCounterPath)->second = MemoryAt(tick);

    bool refused = false;
    if (tick % 2003 == 2002) p.app.main.mnuStartStop_Click();
    if (tick % 3001 == 3000) p.app.main.mnuReload_Click();
    if (tick % 997 == 996) refused = UsePreferences(p, preferencesRound++);
    if (tick % 1499 == 1498) UseAbout(p);

    p.app.main.tmrOneSecond_Timer();

    // The NaN reading has no whole number for the history: that tick ends in the overflow
    // report, and the next one goes on.
    const bool nanTick = tick == g_ticks / 2;
    int inputErrors = 0;
    int overflows = 0;
    for (const fake::ShownBox& box : p.boxes.boxes) {
      if (box.title == "Input Error") {
        ++inputErrors;
      } else if (nanTick && box.title == "Error" &&
                 box.text == "An error has occured: \r\n6 - Overflow") {
        ++overflows;
      } else {
        ADD_FAILURE() << "tick " << tick << ": box \"" << box.title << "\": " << box.text;
      }
    }
    // A refused time complains each time the box is left, and only then.
    EXPECT_EQ(inputErrors > 0, refused) << "tick " << tick;
    EXPECT_EQ(overflows, nanTick ? 1 : 0) << "tick " << tick;
    if (!p.timer.invalidIntervals.empty()) {
      ADD_FAILURE() << "tick " << tick << ": the timer was given " << p.timer.invalidIntervals[0];
      p.timer.invalidIntervals.clear();
    }
    Forget(p);

    if (tick % 1000 == 0 || tick == g_ticks - 1) {
      ASSERT_EQ(p.display.ViolationCount(), 0u)
          << "tick " << tick << ": " << p.display.Violations().front();
      ASSERT_EQ(p.display.On(), p.app.vfd.bDisplayOn) << "tick " << tick;
      if (p.app.vfd.bDisplayOn && !nanTick) {
        ASSERT_TRUE(p.display.Picture() == p.app.vfd.DisplayBuffer) << "tick " << tick;
      }
    }
    if (::testing::Test::HasFailure()) return;

    // The first window leaves out the first ticks, which fill the graph and the tray's
    // remembered state once.
    const std::size_t live = LiveBytes();
    if (tick >= 200 && tick < window) firstPeak = std::max(firstPeak, live);
    if (tick >= g_ticks - window) lastPeak = std::max(lastPeak, live);
  }
  EXPECT_LE(lastPeak, firstPeak) << "the heap grew over the run";

  p.app.main.mnuExit_Click();
  EXPECT_TRUE(p.app.main.Destroyed());
  EXPECT_FALSE(p.display.On());
  EXPECT_TRUE(p.boxes.boxes.empty());
}

}  // namespace
}  // namespace lumeroth::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--ticks" && i + 1 < argc) {
      lumeroth::test::g_ticks = std::strtoll(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--ticks N]\n", argv[0]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
