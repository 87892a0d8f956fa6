/*
 * Checks how the monitor keeps its 124 CPU readings and how it plots them as a graph. Tests fill
 * CPUHistory through AddCPUSample or by writing it directly, call DrawCPUGraph, and read the
 * result back from the rig's vfd.DisplayBuffer. Whole pictures are compared as sets of lit (x, y)
 * pairs, so a stray pixel fails a test as surely as a lacking one. Drawing adds to what the buffer
 * already holds, so a test that draws more than once builds a new MonitorRig for each drawing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/failure.h"
#include "tests/monitor/monitor_rig.h"

namespace lumeroth {
namespace {

using test::MonitorRig;
using Pixels = std::set<std::pair<int, int>>;

Pixels Lit(const PixelBuffer& picture) {
  Pixels lit;
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      if (picture.Get(x, y)) lit.insert({x, y});
    }
  }
  return lit;
}

// The frame of the composer's graph (2, 8, 123, 38), without its corners.
Pixels ComposerFrame() {
  // Width and height are added to the origin and both ends count: the right edge is 2 + 123 = 125
  // and the bottom edge 8 + 38 = 46. The horizontal edges stop one pixel short of the vertical
  // ones, which leaves the four corners dark.
  Pixels frame;
  for (int x = 3; x <= 124; ++x) {
    frame.insert({x, 8});
    frame.insert({x, 46});
  }
  for (int y = 9; y <= 45; ++y) {
    frame.insert({2, y});
    frame.insert({125, y});
  }
  return frame;
}

std::set<int> LitRowsOfColumn(const PixelBuffer& picture, int x) {
  std::set<int> rows;
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    if (picture.Get(x, y)) rows.insert(y);
  }
  return rows;
}

TEST(CPUHistory, NewSamplesEnterOnTheRightAndTheOldestLeaves) {
  MonitorRig rig;
  rig.info.AddCPUSample(50.0);
  EXPECT_EQ(rig.info.CPUHistory[123], 50);
  for (int i = 0; i < 123; ++i) ASSERT_EQ(rig.info.CPUHistory[static_cast<std::size_t>(i)], 0);

  // These 124 readings push out the 50 from above, so slot i ends up holding i + 1. One more
  // reading then moves the 2 into slot 0.
  for (int i = 1; i <= 124; ++i) rig.info.AddCPUSample(static_cast<double>(i));
  for (int i = 0; i < 124; ++i) {
    ASSERT_EQ(rig.info.CPUHistory[static_cast<std::size_t>(i)], i + 1);
  }
  rig.info.AddCPUSample(0.0);
  EXPECT_EQ(rig.info.CPUHistory[0], 2);
  EXPECT_EQ(rig.info.CPUHistory[123], 0);
}

TEST(CPUHistory, StoresTheFloorOfEachReading) {
  // -0.5 tells floor from truncation, which would store 0; 99.999 and 12.5 rule out rounding to
  // nearest.
  const std::pair<double, std::int32_t> cases[] = {
      {12.7, 12}, {99.99, 99}, {99.999, 99}, {100.0, 100}, {-0.5, -1}, {0.0, 0}, {12.5, 12}};
  MonitorRig rig;
  for (const auto& [reading, stored] : cases) {
    rig.info.AddCPUSample(reading);
    EXPECT_EQ(rig.info.CPUHistory[123], stored) << reading;
  }
}

// 3e9 is above 2,147,483,647, so storing it fails when the history has already moved left. The 40
// is then in slot 122, and slot 123 still holds its old copy.
TEST(CPUHistory, AReadingBeyondThirtyTwoBitsOverflowsAfterTheShift) {
  MonitorRig rig;
  rig.info.AddCPUSample(40.0);
  const auto failure = test::FailureOf([&] { rig.info.AddCPUSample(3e9); });
  ASSERT_TRUE(failure) << "no failure";
  EXPECT_EQ(failure->Number(), failure_number::kOverflow);
  EXPECT_EQ(rig.info.CPUHistory[122], 40);
  EXPECT_EQ(rig.info.CPUHistory[123], 40);
}

TEST(CPUGraph, AFreshHistoryIsTheBareFrame) {
  MonitorRig rig;
  rig.info.DrawCPUGraph(2, 8, 123, 38);
  EXPECT_EQ(Lit(rig.vfd.DisplayBuffer), ComposerFrame());
}

// Every sample at p: the line runs along the level's row, and with filling on every column
// but the oldest is lit from there down to the bottom edge.
struct LevelCase {
  std::int32_t percent;
  int row;
};

class CPUGraphLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(CPUGraphLevels, PlotsEachPercentageOnItsRow) {
  const LevelCase& c = GetParam();
  for (const std::int16_t fill : {std::int16_t{0}, std::int16_t{1}}) {
    MonitorRig rig;
    rig.info.iFillGraph = fill;
    rig.info.CPUHistory.fill(c.percent);
    rig.info.DrawCPUGraph(2, 8, 123, 38);

    Pixels expected = ComposerFrame();
    for (int x = 2; x <= 125; ++x) {
      expected.insert({x, c.row});
      if (fill == 1 && x >= 3) {
        for (int y = c.row; y <= 46; ++y) expected.insert({x, y});
      }
    }
    // The plot does reach these corners, for instance at 0 percent where the line lies on row 46,
    // but they are dark in the finished picture.
    expected.erase({2, 46});
    expected.erase({125, 46});
    EXPECT_EQ(Lit(rig.vfd.DisplayBuffer), expected) << c.percent << "% fill " << fill;
  }
}

INSTANTIATE_TEST_SUITE_P(ComposerCall, CPUGraphLevels,
                         ::testing::Values(LevelCase{0, 46}, LevelCase{1, 46}, LevelCase{3, 45},
                                           LevelCase{33, 35}, LevelCase{50, 28}, LevelCase{99, 11},
                                           LevelCase{100, 10}));

TEST(CPUGraph, FillSettingOtherThanOneDrawsTheLineOnly) {
  for (const std::int16_t fill : {std::int16_t{0}, std::int16_t{2}, std::int16_t{-1}}) {
    MonitorRig rig;
    rig.info.iFillGraph = fill;
    rig.info.CPUHistory.fill(50);
    rig.info.DrawCPUGraph(2, 8, 123, 38);
    // Column 64 is clear of the sides, so its lit rows are just the top edge, the line at 50
    // percent and the bottom edge.
    EXPECT_EQ(LitRowsOfColumn(rig.vfd.DisplayBuffer, 64), (std::set<int>{8, 28, 46})) << fill;
  }
}

// iFillGraph is left as the rig sets it up, and the filled column 3 expected here depends on that
// being 1.
TEST(CPUGraph, FilledGraphLeavesTheOldestColumnUnfilled) {
  MonitorRig rig;
  rig.info.CPUHistory.fill(0);
  rig.info.CPUHistory[0] = 100;  // oldest, in the frame's left column
  rig.info.CPUHistory[1] = 100;
  rig.info.DrawCPUGraph(2, 8, 123, 38);
  // Column 2 is the left edge (9..45) plus the sample at row 10; not filled down to 46.
  std::set<int> left;
  for (int y = 9; y <= 45; ++y) left.insert(y);
  EXPECT_EQ(LitRowsOfColumn(rig.vfd.DisplayBuffer, 2), left);
  // Column 3 holds sample 1 and is filled from row 10 to the bottom edge.
  std::set<int> filled{8};
  for (int y = 10; y <= 46; ++y) filled.insert(y);
  EXPECT_EQ(LitRowsOfColumn(rig.vfd.DisplayBuffer, 3), filled);
}

TEST(CPUGraph, DrawsOverTheBufferAndClearsOnlyTheBottomCorners) {
  MonitorRig rig;
  rig.vfd.DisplayBuffer.Set(60, 20, true);
  rig.vfd.DisplayBuffer.Set(0, 0, true);
  rig.vfd.DisplayBuffer.Set(2, 46, true);
  rig.vfd.DisplayBuffer.Set(125, 46, true);
  rig.info.DrawCPUGraph(2, 8, 123, 38);
  EXPECT_TRUE(rig.vfd.DisplayBuffer.Get(60, 20));
  EXPECT_TRUE(rig.vfd.DisplayBuffer.Get(0, 0));
  EXPECT_FALSE(rig.vfd.DisplayBuffer.Get(2, 46));
  EXPECT_FALSE(rig.vfd.DisplayBuffer.Get(125, 46));
}

TEST(CPUGraph, ANarrowerFrameStillPlotsAll124Samples) {
  MonitorRig rig;
  rig.info.iFillGraph = 0;
  rig.info.CPUHistory.fill(50);
  // The right edge moves to 2 + 60 = 62, while sample i is still plotted in column 2 + i, up to
  // column 125.
  rig.info.DrawCPUGraph(2, 8, 60, 38);
  EXPECT_TRUE(rig.vfd.DisplayBuffer.Get(125, 28));
  EXPECT_TRUE(rig.vfd.DisplayBuffer.Get(62, 20));  // the narrower frame's right edge
  EXPECT_FALSE(rig.vfd.DisplayBuffer.Get(125, 20));
}

TEST(CPUGraph, FailuresPassToTheCallerWithWhatWasDrawnLeftInPlace) {
  {
    // A sample of 200 plots 26 rows above the buffer.
    MonitorRig rig;
    rig.info.CPUHistory.fill(50);
    // Sample 60 belongs to column 62, so the checks at columns 50 and 100 fall on either side of
    // it. Its row would be 46 - 72 = -26.
    rig.info.CPUHistory[60] = 200;
    const auto failure = test::FailureOf([&] { rig.info.DrawCPUGraph(2, 8, 123, 38); });
    ASSERT_TRUE(failure) << "no failure";
    EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
    EXPECT_TRUE(rig.vfd.DisplayBuffer.Get(3, 8));      // the frame
    EXPECT_TRUE(rig.vfd.DisplayBuffer.Get(50, 28));    // the segments before the bad one
    EXPECT_FALSE(rig.vfd.DisplayBuffer.Get(100, 28));  // none after it
  }
  struct OverflowCase {
    const char* what;
    std::int16_t x, y, width, height;
    std::int32_t oldest;
    Pixels lit;  // what was drawn before the failure
  };
  Pixels topEdge;
  for (int x = 3; x <= 124; ++x) topEdge.insert({x, 10});
  // The sums behind the three cases: 36 * 100,000,000 = 3,600,000,000 exceeds 2,147,483,647, and
  // 32000 + 1000 = 33000 and 10 + 32767 = 32777 both exceed 32767. The first fails while plotting,
  // after the frame is complete; the second fails before any pixel is lit.
  const OverflowCase cases[] = {
      {"36 x 100,000,000 leaves 32 bits", 2, 8, 123, 38, 100000000, ComposerFrame()},
      {"the right edge leaves 16 bits", 32000, 8, 1000, 38, 0, {}},
      // The bottom row leaves 16 bits only once the top edge has been drawn.
      {"the bottom edge leaves 16 bits", 2, 10, 123, 32767, 0, topEdge},
  };
  for (const OverflowCase& c : cases) {
    MonitorRig rig;
    rig.info.CPUHistory[0] = c.oldest;
    const auto failure =
        test::FailureOf([&] { rig.info.DrawCPUGraph(c.x, c.y, c.width, c.height); });
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->Number(), failure_number::kOverflow) << c.what;
    EXPECT_EQ(Lit(rig.vfd.DisplayBuffer), c.lit) << c.what;
  }
}

}  // namespace
}  // namespace lumeroth
