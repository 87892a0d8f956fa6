/*
 * Drives modSystemInfo::RefreshScreen through a rig of fakes and checks everything one tick
 * touches. A tick samples the two counters, pushes the CPU load into the history, moves the tray
 * icon if its level changed, composes the screen in DisplayBuffer and, while the display is on,
 * sends it to the virtual display through the port. The tests set clock, load and memory first,
 * run one or more ticks, then compare pixels, tray levels, port writes and counter calls. The
 * PerformanceCounters tests cover the query's life from opening to closing, and the last ones
 * cover failures and heap use.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "monitor/system_info.h"
#include "platform/failure.h"
#include "tests/monitor/monitor_rig.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/fake_port.h"
#include "virtual_display/pbm.h"

namespace lumeroth {
namespace {

using test::Band;
using test::MonitorRig;
using test::PictureDiff;
using test::TextsAt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kGoldenPath =
    std::string(LUMEROTH_SOURCE_DIR) + "/tests/golden/composer_worked_example.pbm";

// A file that cannot be opened raises no error here: nothing is streamed and the result is empty,
// so the caller has to check what it parses from it.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ScreenComposer, WorkedExampleShowsTheGoldenScreenAndMovesTheTrayToLevelOne) {
  MonitorRig rig;  // 8 March 2003 20:40:54, CPU 12.5, 300,000,000 bytes, display on
  ASSERT_TRUE(rig.vfd.bDisplayOn);

  rig.info.RefreshScreen();

  const auto golden = ParsePbm(ReadText(kGoldenPath));
  ASSERT_TRUE(golden.has_value()) << "no golden picture at " << kGoldenPath
                                  << "; the module shows:\n"
                                  << ToPbm(rig.display.Picture());
  EXPECT_TRUE(*golden == rig.display.Picture()) << PictureDiff(*golden, rig.display.Picture());
  EXPECT_THAT(rig.display.Violations(), IsEmpty());
  EXPECT_THAT(rig.tray.levels, ElementsAre(1));
  EXPECT_EQ(rig.info.iLastIcon, 1);
  // The history keeps whole numbers, 12.5 floored to 12, although the screen text keeps both
  // decimals.
  EXPECT_EQ(rig.info.CPUHistory.back(), 12);
}

TEST(ScreenComposer, PlacesEachItemOfTheWorkedExampleWhereTheLayoutSays) {
  MonitorRig rig;
  rig.info.RefreshScreen();
  const PixelBuffer& screen = rig.vfd.DisplayBuffer;
  const FontTable& font = rig.info.FontTable;

  // The expected picture is drawn with the rig's own font table, so this test is about positions
  // and wording and does not depend on the shape of the glyphs.
  const PixelBuffer expected = TextsAt(font, {{"3/8/2003", 2, 0},
                                              {"8:40:54PM", 73, 0},
                                              {"CPU: ", 28, 48},
                                              {"12.50%", 62, 48},
                                              {"Mem: ", 24, 56},
                                              {"286.10Mb", 54, 56}});
  // Only the text bands are compared. The rows between them belong to the graph, which the
  // expected picture does not contain. The lower band starts at row 47, one above the CPU text, so
  // that row has to be clear as well.
  EXPECT_EQ(Band(screen, 0, 7), Band(expected, 0, 7));
  EXPECT_EQ(Band(screen, 47, 63), Band(expected, 47, 63));
}

struct ClockCase {
  LocalTime now;
  const char* date;
  const char* time;
  // Each character advances six columns, so nine characters start at 127 - 54 = 73 and ten at 127
  // - 60 = 67. A new case needs its start worked out from the length of its time text.
  int timeX;  // right-aligned against column 126
};

class ComposerClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ComposerClock, ShowsMonthFirstDateAndTwelveHourTime) {
  const ClockCase& c = GetParam();
  MonitorRig rig;
  rig.clock.now = c.now;
  rig.info.RefreshScreen();

  const PixelBuffer expected = TextsAt(rig.info.FontTable, {{c.date, 2, 0}, {c.time, c.timeX, 0}});
  EXPECT_EQ(Band(rig.vfd.DisplayBuffer, 0, 7), Band(expected, 0, 7));
}

// The hours around midnight and noon matter most: 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
// Minutes and seconds are padded to two digits, while month, day and hour are not.
INSTANTIATE_TEST_SUITE_P(
    Times, ComposerClock,
    ::testing::Values(ClockCase{{2003, 3, 8, 20, 40, 54}, "3/8/2003", "8:40:54PM", 73},
                      ClockCase{{2003, 3, 8, 0, 5, 9}, "3/8/2003", "12:05:09AM", 67},
                      ClockCase{{2003, 3, 8, 11, 59, 59}, "3/8/2003", "11:59:59AM", 67},
                      ClockCase{{2003, 3, 8, 12, 0, 0}, "3/8/2003", "12:00:00PM", 67},
                      ClockCase{{2003, 3, 8, 12, 59, 59}, "3/8/2003", "12:59:59PM", 67},
                      ClockCase{{2003, 3, 8, 13, 5, 9}, "3/8/2003", "1:05:09PM", 73},
                      ClockCase{{2003, 12, 31, 23, 0, 0}, "12/31/2003", "11:00:00PM", 67},
                      ClockCase{{1999, 1, 1, 1, 0, 0}, "1/1/1999", "1:00:00AM", 73}));

// Both values are right-aligned at six columns a character: the CPU text ends before column 98 and
// the memory text before 102. So "12.50%" starts at 98 - 36 = 62, "0.00%" at 98 - 30 = 68 and
// "286.10Mb" at 102 - 48 = 54.
struct ReadingCase {
  double cpu;
  double bytes;
  const char* cpuText;
  int cpuX;
  const char* memText;  // as far as the field keeps it
  int memX;
};

class ComposerReadings : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ComposerReadings, FormatsAndFitsTheCPUAndMemoryTexts) {
  const ReadingCase& c = GetParam();
  MonitorRig rig;
  rig.SetCPU(c.cpu);
  rig.SetMemory(c.bytes);
  rig.info.RefreshScreen();

  const PixelBuffer expected = TextsAt(
      rig.info.FontTable,
      {{"CPU: ", 28, 48}, {c.cpuText, c.cpuX, 48}, {"Mem: ", 24, 56}, {c.memText, c.memX, 56}});
  EXPECT_EQ(Band(rig.vfd.DisplayBuffer, 47, 63), Band(expected, 47, 63));
}

// Memory is divided by 1,048,576. The step from 999.99 to 1000.00 lies at 999.995 MB, about
// 1,048,570,757.1 bytes, so the two neighbouring byte counts 1048570757 and 1048570758 fall on
// either side of it.
INSTANTIATE_TEST_SUITE_P(
    Readings, ComposerReadings,
    ::testing::Values(
        ReadingCase{12.5, 300000000.0, "12.50%", 62, "286.10Mb", 54},
        ReadingCase{0.0, 0.0, "0.00%", 68, "0.00Mb", 66},
        // 7 characters against a 40-pixel field: all kept, two columns left of the field.
        ReadingCase{100.0, 300000000.0, "100.00%", 56, "286.10Mb", 54},
        ReadingCase{99.985, 1048570757.0, "99.98%", 62, "999.99Mb", 54},
        // From 1000 MB up the field keeps 8 of the 9 characters.
        ReadingCase{50.0, 1048570758.0, "50.00%", 62, "1000.00M", 54},
        // Above 2 GiB, held in 64 bits and cut by the field like any long text.
        ReadingCase{50.0, 2147483648.0, "50.00%", 62, "2048.00M", 54},
        ReadingCase{50.0, 68719476736.0, "50.00%", 62, "65536.00", 54},
        ReadingCase{50.0, 1048576.0, "50.00%", 62, "1.00Mb", 66},
        // The bytes are rounded to a whole number, an exact half to the even neighbour, before
        // they are divided: 5242.5 becomes 5242 (0.0049996 MB), 5242.6 becomes 5243
        // (0.0050001), 47185.5 becomes 47186 (0.0450001; 47185 would be 0.0449991).
        ReadingCase{50.0, 5242.5, "50.00%", 62, "0.00Mb", 66},
        ReadingCase{50.0, 5242.6, "50.00%", 62, "0.01Mb", 66},
        ReadingCase{50.0, 47185.5, "50.00%", 62, "0.05Mb", 66}));

struct IconCase {
  double cpu;
  std::int16_t lastIcon;
  std::int16_t expected;
};

class ComposerIcon : public ::testing::TestWithParam<IconCase> {};

TEST_P(ComposerIcon, ChangesTheTrayOnlyWhenTheLevelDiffers) {
  const IconCase& c = GetParam();
  MonitorRig rig;
  // Stands for the level an earlier tick left behind; the new level is compared with it.
  rig.info.iLastIcon = c.lastIcon;
  rig.SetCPU(c.cpu);
  rig.info.RefreshScreen();

  EXPECT_EQ(rig.info.iLastIcon, c.expected);
  // An unchanged level must cause no tray call at all, not a repeated call with the same level.
  if (c.expected == c.lastIcon) {
    EXPECT_THAT(rig.tray.levels, IsEmpty());
  } else {
    EXPECT_THAT(rig.tray.levels, ElementsAre(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ComposerIcon,
    ::testing::Values(IconCase{0, 0, 0}, IconCase{10, 0, 0}, IconCase{10.01, 0, 1},
                      IconCase{12.5, 0, 1}, IconCase{30, 0, 2}, IconCase{50, 0, 2},
                      IconCase{50.01, 0, 3}, IconCase{70, 0, 4}, IconCase{90, 0, 4},
                      IconCase{90.01, 0, 5}, IconCase{100, 0, 5}, IconCase{50, 2, 2},
                      // No picture beyond the six levels: the nearest.
                      IconCase{110, 0, 5}, IconCase{-10, 3, 0}, IconCase{-11, 3, 0}));

TEST(ScreenComposer, ASteadyLoadTouchesTheTrayOnce) {
  MonitorRig rig;
  rig.SetCPU(50);
  rig.info.RefreshScreen();
  rig.info.RefreshScreen();
  rig.info.RefreshScreen();
  rig.SetCPU(95);
  rig.info.RefreshScreen();
  EXPECT_THAT(rig.tray.levels, ElementsAre(2, 5));
}

TEST(ScreenComposer, IconDisabledNeverTouchesTheTray) {
  // 2 and -1 count as disabled just like 0, so treating every non-zero setting as enabled would
  // break this test.
  for (const std::int16_t setting : {std::int16_t{0}, std::int16_t{2}, std::int16_t{-1}}) {
    MonitorRig rig;
    rig.info.iEnableCPUIcon = setting;
    for (const double cpu : {12.5, 50.0, 100.0, 0.0}) {
      rig.SetCPU(cpu);
      rig.info.RefreshScreen();
    }
    EXPECT_THAT(rig.tray.levels, IsEmpty()) << "setting " << setting;
    EXPECT_EQ(rig.info.iLastIcon, 0);
    EXPECT_EQ(rig.info.CPUHistory.back(), 0);  // the ticks ran all the same
  }
}

TEST(ScreenComposer, DisplayOffSendsNothingWhileHistoryAndIconAdvance) {
  MonitorRig rig;
  rig.info.RefreshScreen();
  rig.vfd.TurnDisplayOff();
  // Picture and write count are taken after switching off, so whatever the switching itself sends
  // is not counted. The picture is a copy and stays as it was during the later ticks.
  const PixelBuffer shown = rig.display.Picture();
  const std::size_t writes = rig.display.PortWrites();

  rig.SetCPU(75);
  rig.info.RefreshScreen();
  rig.SetCPU(55);
  rig.info.RefreshScreen();

  EXPECT_EQ(rig.display.PortWrites(), writes);
  EXPECT_TRUE(rig.display.Picture() == shown);
  // The newest sample sits at the end, index 123, and each tick moves the older ones down by one.
  // After two more ticks the first sample, 12, has gone from 123 to 121.
  EXPECT_EQ(rig.info.CPUHistory[121], 12);
  EXPECT_EQ(rig.info.CPUHistory[122], 75);
  EXPECT_EQ(rig.info.CPUHistory[123], 55);
  EXPECT_THAT(rig.tray.levels, ElementsAre(1, 4, 3));
  // The screen was composed all the same, and the first tick after switching on shows it
  // with the history that kept running.
  EXPECT_FALSE(rig.vfd.DisplayBuffer == shown);
  rig.vfd.InitializeDisplay();
  rig.SetCPU(55);
  rig.info.RefreshScreen();
  EXPECT_EQ(rig.info.CPUHistory[122], 55);
  EXPECT_TRUE(rig.display.Picture() == rig.vfd.DisplayBuffer);
}

TEST(ScreenComposer, CountersNotOpenLeaveEverythingUntouched) {
  fake::FakePerfData perf;
  perf.values[kCPUCounterPath] = 50;
  perf.values[kMemCounterPath] = 1e9;
  test::BareMonitor bare(perf);
  modNoritakeVFD& vfd = bare.vfd;
  modSystemInfo& info = bare.info;
  const VirtualDisplay& display = bare.display;
  const test::RecordingTray& tray = bare.tray;
  vfd.lPortAddress = 888;
  vfd.InitializeDisplay();
  // A marker pixel: if the tick cleared or recomposed the buffer, its loss would show.
  vfd.DisplayBuffer.Set(10, 20, true);
  // Counted after InitializeDisplay, so that only writes made by the tick can change the number.
  const std::size_t writes = display.PortWrites();

  info.RefreshScreen();

  EXPECT_TRUE(vfd.DisplayBuffer.Get(10, 20));
  EXPECT_THAT(info.CPUHistory, ::testing::Each(0));
  EXPECT_THAT(tray.levels, IsEmpty());
  EXPECT_THAT(perf.calls, IsEmpty());
  EXPECT_EQ(display.PortWrites(), writes);
}

TEST(ScreenComposer, ClosedCountersAreNotSampledAgain) {
  MonitorRig rig;
  rig.info.RefreshScreen();
  rig.info.CloseCounters();
  EXPECT_FALSE(rig.info.bCountersOpen);
  // Drops the calls made by opening, the first tick and closing, so anything logged from here on
  // comes from the second tick.
  rig.perf.calls.clear();
  const std::size_t writes = rig.display.PortWrites();

  rig.info.RefreshScreen();

  EXPECT_THAT(rig.perf.calls, IsEmpty());
  EXPECT_EQ(rig.display.PortWrites(), writes);
}

TEST(PerformanceCounters, OpenAddsBothCountersToOneQueryAndCloseReleasesThem) {
  MonitorRig rig;
  // The rig opens the counters while it is being built, so their calls are already in the log. The
  // query comes first because both counters are added to it.
  EXPECT_THAT(rig.perf.calls,
              ElementsAre("OpenQuery", "AddCounter \\Processor(0)\\% Processor Time",
                          "AddCounter \\Memory\\Available Bytes"));
  EXPECT_TRUE(rig.info.bCountersOpen);
  EXPECT_EQ(rig.info.hQuery, 1);
  EXPECT_EQ(rig.info.hCPUCounter, 101);
  EXPECT_EQ(rig.info.hMemCounter, 102);

  // A tick samples with the handles it has and creates nothing.
  rig.perf.calls.clear();
  rig.info.RefreshScreen();
  rig.info.RefreshScreen();
  EXPECT_THAT(rig.perf.calls, ElementsAre("Collect 1", "Read 101", "Read 102", "Collect 1",
                                          "Read 101", "Read 102"));

  rig.perf.calls.clear();
  rig.info.CloseCounters();
  EXPECT_THAT(rig.perf.calls, ElementsAre("Remove 101", "Remove 102", "Close 1"));
  // Closing leaves the old handle values in place. A non-zero handle therefore does not mean the
  // counters are open; bCountersOpen tells that.
  EXPECT_EQ(rig.info.hQuery, 1);
  EXPECT_EQ(rig.info.hCPUCounter, 101);
  EXPECT_EQ(rig.info.hMemCounter, 102);
}

TEST(PerformanceCounters, ACounterThatCannotBeAddedIsSampledAsZero) {
  fake::FakePerfData perf;
  perf.values[kMemCounterPath] = 300000000.0;  // no processor counter on this machine
  test::BareMonitor bare(perf);
  modNoritakeVFD& vfd = bare.vfd;
  modSystemInfo& info = bare.info;
  LoadFont(LUMEROTH_FONT_PATH, info.FontTable, 5, 7);
  // An old sample that differs from 0, so the test can tell a new zero pushed in behind it, with
  // 40 moved to index 122, from a tick that left the history alone.
  info.CPUHistory.back() = 40;

  info.OpenCounters();
  EXPECT_TRUE(info.bCountersOpen);
  EXPECT_EQ(info.hCPUCounter, 0);

  info.RefreshScreen();
  EXPECT_EQ(info.CPUHistory.back(), 0);
  EXPECT_EQ(info.CPUHistory[122], 40);
  const PixelBuffer expected = TextsAt(info.FontTable, {{"CPU: ", 28, 48}, {"0.00%", 68, 48}});
  // These rows hold the CPU line only, so the expected picture can leave out the memory line,
  // which starts at row 56.
  EXPECT_EQ(Band(vfd.DisplayBuffer, 48, 54), Band(expected, 48, 54));
}

// Counters that write a status of their own and note the status each read is handed.
class StatusProbe : public fake::FakePerfData {
 public:
  double PdhVbGetDoubleCounterValue(std::int32_t hCounter, std::int32_t& status) override {
    // Noted before the base class runs, since status is a reference and the call may overwrite it.
    handed.push_back(status);
    const double value = FakePerfData::PdhVbGetDoubleCounterValue(hCounter, status);
    // The handle serves as a recognisable non-zero status: finding it in the next read shows which
    // counter left it there.
    status = hCounter;
    return value;
  }
  std::vector<std::int32_t> handed;
};

TEST(PerformanceCounters, OneStatusVariableStartsEachTickAtZero) {
  StatusProbe perf;
  perf.values[kCPUCounterPath] = 12.5;
  perf.values[kMemCounterPath] = 300000000.0;
  test::BareMonitor bare(perf);
  modSystemInfo& info = bare.info;
  LoadFont(LUMEROTH_FONT_PATH, info.FontTable, 5, 7);
  info.OpenCounters();

  info.RefreshScreen();
  info.RefreshScreen();
  // The memory read gets what the processor read left; the next tick starts again at 0.
  EXPECT_THAT(perf.handed, ElementsAre(0, info.hCPUCounter, 0, info.hCPUCounter));
}

TEST(PerformanceCounters, ACounterWhosePathGoesAwayReadsZero) {
  MonitorRig rig;
  rig.info.CPUHistory.back() = 40;
  // Takes the counter's value away while its handle stays open. The direct read below shows that
  // the fake then reports 0 with an error status; the tick must carry on and show 0.00% instead of
  // failing.
  rig.perf.values.erase(kCPUCounterPath);
  std::int32_t status = 0;
  EXPECT_EQ(rig.perf.PdhVbGetDoubleCounterValue(rig.info.hCPUCounter, status), 0.0);
  EXPECT_NE(status, pdh_status::kSuccess);

  rig.info.RefreshScreen();
  EXPECT_EQ(rig.info.CPUHistory.back(), 0);
  const PixelBuffer expected = TextsAt(rig.info.FontTable, {{"CPU: ", 28, 48}, {"0.00%", 68, 48}});
  EXPECT_EQ(Band(rig.vfd.DisplayBuffer, 48, 54), Band(expected, 48, 54));
}

TEST(ScreenComposer, FailuresFromDrawingPassToTheCaller) {
  {
    // A sample far above 100 plots above the buffer: index out of range from the graph,
    // after the texts, the history and the tray have been done.
    MonitorRig rig;
    rig.SetCPU(200);
    const auto failure = test::FailureOf([&] { rig.info.RefreshScreen(); });
    ASSERT_TRUE(failure) << "no failure";
    EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
    EXPECT_EQ(rig.info.CPUHistory.back(), 200);
    // 200 / 20 would be level 10, held at 5. The tray has its call although the tick failed,
    // because it is updated before the graph is drawn.
    EXPECT_THAT(rig.tray.levels, ElementsAre(5));
  }
  {
    // A CPU value whose floor leaves 32 bits cannot enter the history.
    MonitorRig rig;
    // The largest 32-bit value is 2,147,483,647. The history comes before the tray in a tick, so
    // this failure leaves the tray without a call.
    rig.SetCPU(1e10);
    const auto failure = test::FailureOf([&] { rig.info.RefreshScreen(); });
    ASSERT_TRUE(failure) << "no failure";
    EXPECT_EQ(failure->Number(), failure_number::kOverflow);
    EXPECT_THAT(rig.tray.levels, IsEmpty());
  }
}

TEST(ScreenComposer, ATickAfterTheFirstMakesNoHeapAllocation) {
  fake::NullPort port;
  MonitorRig rig(&port);
  // Logging each counter call as text would itself allocate and spoil the count.
  rig.perf.logCalls = false;
  // The first tick runs before counting begins, so one-time allocations are left out.
  rig.info.RefreshScreen();

  const test::AllocationScope scope;
  const double loads[] = {0.0, 37.5, 100.0, 12.5, 64.0};
  for (int tick = 0; tick < 5; ++tick) {
    rig.SetCPU(loads[tick]);
    // Changes the time text on each tick, so the clock line is really formatted anew.
    rig.clock.now.second = static_cast<std::int16_t>(tick);
    rig.info.RefreshScreen();
  }
  rig.info.iFillGraph = 0;
  rig.info.RefreshScreen();
  // Read before the gmock check below, whose matchers may allocate.
  EXPECT_EQ(scope.Count(), 0u);
  // One tick before the scope, five in the loop and one with iFillGraph at 0. That last one
  // repeats the load of 64, so the tray list has six entries, not seven.
  EXPECT_EQ(rig.perf.collections, 7);
  // The icon changed on every one of those ticks, without allocating.
  EXPECT_THAT(rig.tray.levels, ElementsAre(1, 0, 2, 5, 1, 3));
}

}  // namespace
}  // namespace lumeroth
