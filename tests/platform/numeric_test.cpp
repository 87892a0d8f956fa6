/*
 * Checks rounding, narrowing and flooring at the edges of their ranges, where a wrong rule or a
 * missing range check shows.
 */
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/failure.h"

namespace lumeroth::numeric {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    double out;
  };
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                        Case{0.625, 1}, Case{2.4999, 2}, Case{-2.6, -3}, Case{6.67, 7}}) {
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  }
}

TEST(Narrowing, OutOfRangeIsOverflow) {
  EXPECT_EQ(ToInt16(32767), 32767);
  EXPECT_EQ(ToInt16(-32768), -32768);
  EXPECT_EQ(Add32(2147483646, 1), 2147483647);
  // The plus sign turns each lambda into a plain function pointer, so that the list has one type.
  // Mul16 gives 40000, above 32767; 32767.5 is a tie that goes to the even 32768, one too many for
  // 16 bits.
  for (auto f : {+[] { ToInt16(32768); }, +[] { Add16(32767, 1); }, +[] { Mul16(200, 200); },
                 +[] { Add32(2147483647, 1); }, +[] { Sub32(-2147483647 - 1, 1); },
                 // The widest product of two 32-bit operands still fits the intermediate.
                 +[] { Mul32(-2147483647 - 1, -2147483647 - 1); }, +[] { RoundToInt32(1e12); },
                 +[] { FloorToInt16(std::numeric_limits<double>::quiet_NaN()); },
                 +[] { RoundToInt16(32767.5); }}) {
    try {
      f();
      ADD_FAILURE() << "no overflow";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), failure_number::kOverflow);
      EXPECT_EQ(failure.Description(), "Overflow");
    }
  }
}

TEST(Floor, GoesDown) {
  EXPECT_EQ(FloorToInt32(12.7), 12);
  EXPECT_EQ(FloorToInt32(99.999), 99);
  // Cutting off the fraction would give 0 here.
  EXPECT_EQ(FloorToInt32(-0.5), -1);
  EXPECT_EQ(FloorToInt16(-32768.0), -32768);
}

}  // namespace
}  // namespace lumeroth::numeric
