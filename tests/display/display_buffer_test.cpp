/*
 * Checks the pixel buffer's bounds and its storage order. Coordinates outside 128 by 64 must raise
 * a Failure from both Set and Get and leave the pixels unchanged, and valid ones must land at y *
 * 128 + x.
 */
#include "display/display_buffer.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace lumeroth {
namespace {

TEST(DisplayBuffer, OutOfRangeAccessRaisesNineAndChangesNothing) {
  PixelBuffer buffer;
  buffer.Set(0, 0, true);
  buffer.Set(127, 63, true);
  const PixelBuffer before = buffer;
  // (128, 0) would give index 128, which is the valid pixel (0, 1), so x and y must be checked
  // separately, not just the index.
  const int outside[][2] = {{128, 0}, {0, 64}, {-1, 0}, {0, -1}, {128, 64}, {-32768, 32767}};
  for (const auto& at : outside) {
    for (bool lit : {true, false}) {
      try {
        buffer.Set(at[0], at[1], lit);
        ADD_FAILURE() << "Set(" << at[0] << ", " << at[1] << ") did not fail";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), failure_number::kIndexOutOfRange);
      }
    }
    try {
      (void)buffer.Get(at[0], at[1]);
      ADD_FAILURE() << "Get(" << at[0] << ", " << at[1] << ") did not fail";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), failure_number::kIndexOutOfRange);
    }
  }
  EXPECT_TRUE(buffer == before);
}

TEST(DisplayBuffer, PixelsAreStoredRowByRowAndTheCornersAreReachable) {
  PixelBuffer buffer;
  const int corners[][2] = {{0, 0}, {127, 0}, {0, 63}, {127, 63}};
  for (const auto& c : corners) {
    buffer.Set(c[0], c[1], true);
    EXPECT_TRUE(buffer.Get(c[0], c[1]));
    // The last corner, (127, 63), is index 8191 of 8192.
    EXPECT_EQ(buffer.Pixels()[static_cast<std::size_t>(c[1] * 128 + c[0])], 1);
  }
  buffer.Set(5, 9, true);
  EXPECT_EQ(buffer.Pixels()[9 * 128 + 5], 1);
}

}  // namespace
}  // namespace lumeroth
