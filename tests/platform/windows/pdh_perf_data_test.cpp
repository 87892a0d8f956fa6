/*
 * Runs PdhPerfData against the PDH library of the machine itself, from opening a query to closing
 * it, and ends with the monitor drawing from it. Each handle comes from an earlier call: a query
 * must be open before a counter is added, and a counter before it is read or removed. The
 * arguments that receive handles and statuses start at a marker value, so a call that should write
 * one, or must not, is caught.
 */
#include "platform/windows/pdh_perf_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/vfd_text.h"
#include "monitor/system_info.h"
#include "tests/monitor/monitor_rig.h"

namespace lumeroth::windows_platform {
namespace {

// Real values depend on the machine (and Wine has neither processor 0 nor available memory),
// so these tests hold to handles and statuses.
constexpr std::int32_t kUntouched = 0x5A5A;

TEST(PdhPerfData, AddsCountersByTheirEnglishPaths) {
  // Every Windows since Vista, and Wine, has PdhAddEnglishCounterA.
  EXPECT_TRUE(PdhPerfData().AddsEnglishPaths());
}

TEST(PdhPerfData, AnOpenQueryTakesCountersAndCollects) {
  PdhPerfData pdh;
  std::int32_t query = 0;
  ASSERT_EQ(pdh.PdhVbOpenQuery(query), pdh_status::kSuccess);
  EXPECT_NE(query, 0);
  std::int32_t second = 0;
  ASSERT_EQ(pdh.PdhVbOpenQuery(second), pdh_status::kSuccess);
  EXPECT_NE(second, query);

  // Starting from the marker tells an add that stored a handle from one that only returned
  // success.
  std::int32_t cpu = kUntouched;
  const std::int32_t added =
      pdh.PdhVbAddCounter(query, "\\Processor(_Total)\\% Processor Time", cpu);
  ASSERT_EQ(added, pdh_status::kSuccess);
  EXPECT_NE(cpu, kUntouched);
  EXPECT_EQ(pdh.PdhCollectQueryData(query), pdh_status::kSuccess);
  // Processor time is a rate that PDH works out between two samples, so one collection would not
  // be enough for a value.
  EXPECT_EQ(pdh.PdhCollectQueryData(query), pdh_status::kSuccess);
  std::int32_t status = kUntouched;
  const double load = pdh.PdhVbGetDoubleCounterValue(cpu, status);
  // Which status came back is left open; a reading of 0 still meets the range below.
  EXPECT_NE(status, kUntouched);
  EXPECT_GE(load, 0.0);
  EXPECT_LE(load, 100.0);

  EXPECT_EQ(pdh.PdhRemoveCounter(cpu), pdh_status::kSuccess);
  // The first removal used the handle up, so the same number is now refused, while its query stays
  // open and can be closed.
  EXPECT_EQ(pdh.PdhRemoveCounter(cpu), pdh_status::kInvalidHandle);
  EXPECT_EQ(pdh.PdhCloseQuery(query), pdh_status::kSuccess);
  EXPECT_EQ(pdh.PdhCloseQuery(second), pdh_status::kSuccess);
}

TEST(PdhPerfData, ACounterThatCannotBeAddedLeavesItsHandleAndReadsZero) {
  PdhPerfData pdh;
  std::int32_t query = 0;
  ASSERT_EQ(pdh.PdhVbOpenQuery(query), pdh_status::kSuccess);
  std::int32_t counter = kUntouched;
  EXPECT_NE(pdh.PdhVbAddCounter(query, "\\No Such Object\\No Such Counter", counter),
            pdh_status::kSuccess);
  EXPECT_EQ(counter, kUntouched);
  // What the program then holds is 0: it reads 0 with a status saying so, and is refused.
  std::int32_t status = 0;
  EXPECT_EQ(pdh.PdhVbGetDoubleCounterValue(0, status), 0.0);
  EXPECT_EQ(status, pdh_status::kInvalidHandle);
  EXPECT_EQ(pdh.PdhRemoveCounter(0), pdh_status::kInvalidHandle);
  // The failed add left the query itself usable: the answer is about missing data, not about a bad
  // handle.
  EXPECT_EQ(pdh.PdhCollectQueryData(query), pdh_status::kNoData) << "a query with no counter";
}

TEST(PdhPerfData, HandlesNotGivenOutOrReleasedAreRefused) {
  PdhPerfData pdh;
  std::int32_t counter = kUntouched;
  std::int32_t status = 0;
  // No query is open yet, so 1 is as foreign as 0, -1 or the largest positive handle.
  for (std::int32_t handle : {0, -1, 1, 0x7FFFFFFF}) {
    EXPECT_EQ(pdh.PdhVbAddCounter(handle, "\\Processor(_Total)\\% Processor Time", counter),
              pdh_status::kInvalidHandle);
    EXPECT_EQ(pdh.PdhCollectQueryData(handle), pdh_status::kInvalidHandle);
    EXPECT_EQ(pdh.PdhCloseQuery(handle), pdh_status::kInvalidHandle);
    EXPECT_EQ(pdh.PdhVbGetDoubleCounterValue(handle, status), 0.0);
    EXPECT_EQ(status, pdh_status::kInvalidHandle);
  }
  EXPECT_EQ(counter, kUntouched);

  // Closing a query releases its counters with it.
  std::int32_t query = 0;
  ASSERT_EQ(pdh.PdhVbOpenQuery(query), pdh_status::kSuccess);
  ASSERT_EQ(pdh.PdhVbAddCounter(query, "\\Processor(_Total)\\% Processor Time", counter),
            pdh_status::kSuccess);
  EXPECT_EQ(pdh.PdhCloseQuery(query), pdh_status::kSuccess);
  EXPECT_EQ(pdh.PdhCollectQueryData(query), pdh_status::kInvalidHandle);
  // The counter was never removed by itself; closing its query alone made the handle invalid.
  EXPECT_EQ(pdh.PdhRemoveCounter(counter), pdh_status::kInvalidHandle);
  EXPECT_EQ(pdh.PdhVbGetDoubleCounterValue(counter, status), 0.0);
  EXPECT_EQ(status, pdh_status::kInvalidHandle);
}

// Columns left..right of rows top..bottom, each row as '#' and '.'.
std::vector<std::string> Patch(const PixelBuffer& picture, int left, int right, int top,
                               int bottom) {
  // Both column bounds are included, hence the + 1: 24 to 52 cuts 29 characters.
  std::vector<std::string> rows;
  for (const std::string& row : test::Band(picture, top, bottom)) {
    rows.push_back(
        row.substr(static_cast<std::size_t>(left), static_cast<std::size_t>(right - left + 1)));
  }
  return rows;
}

TEST(PdhPerfData, TheMonitorRunsOnThisSystemsCountersWhicheverCanBeAdded) {
  // Whether this system has the processor-0 counter (Wine has not): a failed add leaves the
  // handle at 0, which reads 0, and the monitor shows that.
  bool cpuAdded = false;
  {
    PdhPerfData probe;
    std::int32_t query = 0;
    std::int32_t counter = 0;
    probe.PdhVbOpenQuery(query);
    cpuAdded = probe.PdhVbAddCounter(query, kCPUCounterPath, counter) == pdh_status::kSuccess;
  }

  PdhPerfData pdh;
  test::BareMonitor monitor(pdh);
  // The expected texts below are drawn from this same table, so the comparison holds for whatever
  // glyphs the font file has.
  LoadFont(LUMEROTH_FONT_PATH, monitor.info.FontTable, 5, 7);
  monitor.info.OpenCounters();
  for (int tick = 0; tick < 3; ++tick) monitor.info.RefreshScreen();
  monitor.info.CloseCounters();

  const PixelBuffer& screen = monitor.vfd.DisplayBuffer;
  const PixelBuffer labels =
      test::TextsAt(monitor.info.FontTable, {{"CPU: ", 28, 48}, {"Mem: ", 24, 56}});
  // The patch ends at column 52, just before the area of the figures, which differ between
  // machines.
  EXPECT_EQ(Patch(screen, 24, 52, 48, 63), Patch(labels, 24, 52, 48, 63));
  for (const std::int32_t sample : monitor.info.CPUHistory) {
    EXPECT_GE(sample, 0);
    EXPECT_LE(sample, 100);
  }
  if (!cpuAdded) {
    // Only a failed add makes the figure predictable. The expected picture holds nothing but this
    // text, so stray pixels elsewhere in columns 53 to 127 fail too.
    const PixelBuffer zero = test::TextsAt(monitor.info.FontTable, {{"0.00%", 68, 48}});
    EXPECT_EQ(Patch(screen, 53, 127, 48, 54), Patch(zero, 53, 127, 48, 54));
    EXPECT_EQ(monitor.info.CPUHistory.back(), 0);
  }
  EXPECT_TRUE(monitor.boxes.boxes.empty());
}

}  // namespace
}  // namespace lumeroth::windows_platform
