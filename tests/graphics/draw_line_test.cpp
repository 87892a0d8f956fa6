/*
 * Checks line drawing at two levels: the points StepLine hands to its callback, and the pixels
 * DrawLine leaves lit in a PixelBuffer. Expected points are written in step order; they are
 * compared with the callback sequence as they stand and, put into row order, with a scan of the
 * buffer. A thrown Failure becomes a return value, so a test can examine both the error number and
 * the partly drawn buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "display/display_buffer.h"
#include "graphics/line_steps.h"
#include "graphics/vfd_text.h"
#include "platform/failure.h"
#include "tests/support/alloc_counter.h"

namespace lumeroth {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// Keeps the callback's order, which a look at the buffer alone could not show. The casts narrow to
// 16 bits, so arguments must lie in -32768..32767 to arrive unchanged.
Pixels Steps(int x1, int y1, int x2, int y2) {
  Pixels out;
  StepLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
           static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2),
           [&out](std::int16_t x, std::int16_t y) { out.emplace_back(x, y); });
  return out;
}

// An empty result means success. Only Failure is caught, and the buffer keeps what was lit before
// the throw.
std::optional<Failure> Draw(PixelBuffer& buffer, int x1, int y1, int x2, int y2) {
  try {
    DrawLine(buffer, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
             static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2));
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

Pixels LitPixels(const PixelBuffer& buffer) {
  Pixels out;
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      if (buffer.Get(x, y)) out.emplace_back(x, y);
    }
  }
  return out;
}

// Orders by row, then column, as LitPixels scans; the default pair order would compare columns
// first. For the line from (10, 26) to (11, 20), (11, 22) moves ahead of (10, 23).
Pixels Sorted(Pixels pixels) {
  std::sort(pixels.begin(), pixels.end(), [](auto a, auto b) {
    return std::pair(a.second, a.first) < std::pair(b.second, b.first);
  });
  return pixels;
}

TEST(DrawLine, WorkedExamplesInStepOrder) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels pixels;
  };
  // A point exactly halfway between two pixels stays on the starting side: from (0, 0) to (2, 1)
  // column 1 gets row 0, while from (2, 1) back to (0, 0) it gets row 1. A line whose two ends
  // coincide has no pixels at all, not one.
  const Case cases[] = {
      {10, 20, 11, 26, {{10, 20}, {10, 21}, {10, 22}, {10, 23}, {11, 24}, {11, 25}, {11, 26}}},
      {10, 26, 11, 20, {{10, 26}, {10, 25}, {10, 24}, {10, 23}, {11, 22}, {11, 21}, {11, 20}}},
      {10, 20, 11, 21, {{10, 20}, {11, 21}}},
      {10, 20, 11, 20, {{10, 20}, {11, 20}}},
      {0,
       10,
       10,
       8,
       {{0, 10},
        {1, 10},
        {2, 10},
        {3, 9},
        {4, 9},
        {5, 9},
        {6, 9},
        {7, 9},
        {8, 8},
        {9, 8},
        {10, 8}}},
      {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
      {2, 1, 0, 0, {{2, 1}, {1, 1}, {0, 0}}},
      {5, 5, 5, 5, {}},
      // Axis-parallel lines run from the smaller coordinate whichever end comes first.
      {7, 3, 4, 3, {{4, 3}, {5, 3}, {6, 3}, {7, 3}}},
      {2, 9, 2, 6, {{2, 6}, {2, 7}, {2, 8}, {2, 9}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Steps(c.x1, c.y1, c.x2, c.y2), c.pixels)
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    PixelBuffer buffer;
    ASSERT_FALSE(Draw(buffer, c.x1, c.y1, c.x2, c.y2));
    EXPECT_EQ(LitPixels(buffer), Sorted(c.pixels));
  }
}

TEST(DrawLine, ContinuousInAllEightDirections) {
  // Every end point within 30 of the middle: one pixel per column (or row) along the longer
  // axis, both ends included, each step moving at most one along the other axis.
  for (int dx = -30; dx <= 30; ++dx) {
    for (int dy = -30; dy <= 30; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const Pixels steps = Steps(64, 32, 64 + dx, 32 + dy);
      const int length = std::max(std::abs(dx), std::abs(dy));
      ASSERT_EQ(steps.size(), static_cast<std::size_t>(length + 1)) << dx << "," << dy;
      const bool alongX = std::abs(dx) >= std::abs(dy);
      const bool parallel = dx == 0 || dy == 0;
      if (!parallel) {
        EXPECT_EQ(steps.front(), std::pair(64, 32)) << dx << "," << dy;
      }
      EXPECT_TRUE(
          (steps.front() == std::pair(64, 32) && steps.back() == std::pair(64 + dx, 32 + dy)) ||
          (steps.back() == std::pair(64, 32) && steps.front() == std::pair(64 + dx, 32 + dy)))
          << dx << "," << dy;
      // Together with the pixel count and the two ends this rules out turning back: 30 steps of
      // size one cover a distance of 30 only if they all go the same way.
      for (std::size_t i = 1; i < steps.size(); ++i) {
        const int major =
            alongX ? steps[i].first - steps[i - 1].first : steps[i].second - steps[i - 1].second;
        const int minor =
            alongX ? steps[i].second - steps[i - 1].second : steps[i].first - steps[i - 1].first;
        EXPECT_EQ(std::abs(major), 1) << dx << "," << dy << " step " << i;
        EXPECT_LE(std::abs(minor), 1) << dx << "," << dy << " step " << i;
      }
    }
  }
}

TEST(DrawLine, OverLitPixelsChangesNothingElse) {
  PixelBuffer before;
  for (int x = 0; x < PixelBuffer::kWidth; x += 3) {
    for (int y = x % 5; y < PixelBuffer::kHeight; y += 4) before.Set(x, y, true);
  }
  PixelBuffer after = before;
  ASSERT_FALSE(Draw(after, 3, 60, 120, 2));
  PixelBuffer expected = before;
  // The line crosses pixels that are already lit, such as (60, 32), so a DrawLine that toggled
  // pixels instead of setting them would fail here.
  for (auto [x, y] : Steps(3, 60, 120, 2)) expected.Set(x, y, true);
  EXPECT_EQ(after, expected);
}

TEST(DrawLine, FailsAtTheFirstPixelOutsideAfterLightingTheOnesBefore) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels lit;
  };
  // Columns end at 127 and rows at 63. From (5, 61) to (6, 70) rows 61 to 63 are lit and row 64
  // raises the failure.
  const Case cases[] = {
      {125, 0, 130, 5, {{125, 0}, {126, 1}, {127, 2}}},
      {2, 2, -3, -3, {{2, 2}, {1, 1}, {0, 0}}},
      {120,
       10,
       130,
       10,
       {{120, 10}, {121, 10}, {122, 10}, {123, 10}, {124, 10}, {125, 10}, {126, 10}, {127, 10}}},
      // Axis-parallel lines start at the smaller column, whichever end comes first.
      {130,
       10,
       120,
       10,
       {{120, 10}, {121, 10}, {122, 10}, {123, 10}, {124, 10}, {125, 10}, {126, 10}, {127, 10}}},
      {5, 61, 6, 70, {{5, 61}, {5, 62}, {5, 63}}},
      {0, -1, 10, -1, {}},
  };
  for (const Case& c : cases) {
    PixelBuffer buffer;
    const auto failure = Draw(buffer, c.x1, c.y1, c.x2, c.y2);
    ASSERT_TRUE(failure) << c.x1 << "," << c.y1;
    EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
    EXPECT_EQ(LitPixels(buffer), Sorted(c.lit)) << c.x1 << "," << c.y1;
  }
}

TEST(DrawLine, DifferencesOutsideSixteenBitsOverflow) {
  // The differences are 65535, -32769 and -40000. These lines also begin outside the buffer, so
  // getting the overflow number shows that the differences are checked before the first pixel is
  // set.
  for (auto [x1, y1, x2, y2] : {std::tuple{-32768, 0, 32767, 0}, std::tuple{0, 32767, 0, -2},
                                std::tuple{20000, 0, -20000, 5}}) {
    PixelBuffer buffer;
    const auto failure = Draw(buffer, x1, y1, x2, y2);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Number(), failure_number::kOverflow);
    EXPECT_EQ(buffer, PixelBuffer{});
  }
}

TEST(DrawLine, AllocatesNothing) {
  PixelBuffer buffer;
  // Counting starts once the buffer exists, so its construction is left out.
  test::AllocationScope scope;
  DrawLine(buffer, 0, 0, 127, 63);
  DrawLine(buffer, 127, 10, 0, 10);
  DrawLine(buffer, 3, 63, 3, 0);
  DrawLine(buffer, 10, 20, 11, 26);
  EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
}  // namespace lumeroth
