/*
 * Checks how ScreenText turns numbers into text: whole numbers, two-digit fields and fixed two
 * decimals, each read back through View(). Every table row starts with a new ScreenText, because
 * the Append calls add to what it already holds. The last test covers the capacity limit and the
 * failure raised beyond it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>

#include "monitor/number_format.h"
#include "platform/failure.h"

namespace lumeroth {
namespace {

TEST(NumberFormat, WholeAndTwoDigitPatterns) {
  const std::pair<std::int64_t, const char*> whole[] = {
      {0, "0"}, {3, "3"}, {12, "12"}, {2003, "2003"}, {-5, "-5"}};
  for (const auto& [value, text] : whole) {
    ScreenText out;
    out.AppendWhole(value);
    EXPECT_EQ(out.View(), text);
  }
  // Two digits is a minimum: 5 is padded to 05, 100 keeps all three digits, and the minus sign of
  // -05 does not count towards the width.
  const std::pair<std::int64_t, const char*> twoDigits[] = {{0, "00"},    {5, "05"},  {9, "09"},
                                                            {10, "10"},   {40, "40"}, {59, "59"},
                                                            {100, "100"}, {-5, "-05"}};
  for (const auto& [value, text] : twoDigits) {
    ScreenText out;
    out.AppendTwoDigits(value);
    EXPECT_EQ(out.View(), text);
  }
}

TEST(NumberFormat, FixedTwoDecimalsRoundsTheExactValueHalfToEven) {
  const std::pair<double, const char*> cases[] = {
      {12.5, "12.50"},
      {0.0, "0.00"},
      {100.0, "100.00"},
      {286.102294921875, "286.10"},
      {1000.0, "1000.00"},  // no grouping
      {0.125, "0.12"},      // exact halves go to the even neighbour
      {0.375, "0.38"},
      {2.675, "2.67"},     // stored just below the half
      {99.995, "100.00"},  // stored just above it
      {999.999, "1000.00"},
      {-1.5, "-1.50"},
      {1e20, "100000000000000000000.00"},
  };
  for (const auto& [value, text] : cases) {
    ScreenText out;
    out.AppendFixed2(value);
    EXPECT_EQ(out.View(), text) << value;
  }
}

TEST(NumberFormat, TheLargestDoubleFitsAndAppendingPastTheCapacityOverflows) {
  ScreenText out;
  // The longest finite value: a sign, 309 digits, the point and two decimals make 313 characters,
  // and "Mb" brings it to 315.
  out.AppendFixed2(-DBL_MAX);
  out.Append("Mb");
  EXPECT_EQ(out.View().substr(0, 4), "-179");
  EXPECT_EQ(out.View().substr(out.View().size() - 5), ".00Mb");

  ScreenText full;
  full.Append(std::string(ScreenText::kCapacity, 'x'));
  try {
    full.Append('y');
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), failure_number::kOverflow);
  }
  // The refused character must not change the length.
  EXPECT_EQ(full.View().size(), ScreenText::kCapacity);
}

}  // namespace
}  // namespace lumeroth
