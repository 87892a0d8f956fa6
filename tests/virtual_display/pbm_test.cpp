/*
 * Checks that a picture written as plain PBM text comes back dot for dot, and that the reader
 * accepts comments and uneven whitespace but refuses a wrong format, size or dot.
 */
#include "virtual_display/pbm.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeroth {
namespace {

TEST(Pbm, RowsTopDownEachLeftToRightAndReadBackDotForDot) {
  PixelBuffer picture;
  picture.Set(0, 0, true);
  // An off-diagonal dot: swapped axes or flipped rows would move it.
  picture.Set(5, 9, true);
  picture.Set(127, 63, true);
  const std::string text = ToPbm(picture);

  // Ten header characters, then 64 rows of 128 digits and a newline, make 8266; row 9 starts at 10
  // + 9 * 129 = 1171.
  ASSERT_EQ(text.size(), std::string("P1\n128 64\n").size() + 64u * 129u);
  EXPECT_EQ(text.substr(0, 10), "P1\n128 64\n");
  const auto row = [&](int y) { return text.substr(10 + static_cast<std::size_t>(y) * 129, 129); };
  EXPECT_EQ(row(0), "1" + std::string(127, '0') + "\n");
  EXPECT_EQ(row(9),
            "00000"
            "1" +
                std::string(122, '0') + "\n");
  EXPECT_EQ(row(63), std::string(127, '0') + "1\n");
  EXPECT_EQ(row(1), std::string(128, '0') + "\n");

  const auto back = ParsePbm(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == picture);
}

TEST(Pbm, CommentsAndLooseWhitespaceAreReadAndAnythingElseIsRefused) {
  PixelBuffer picture;
  picture.Set(1, 0, true);
  std::string loose = "# golden\nP1\n# size\n128\t64\n0 1";
  for (int i = 2; i < 128 * 64; ++i) loose += i % 128 == 0 ? "\n0" : " 0";
  const auto read = ParsePbm(loose);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == picture);

  const std::string whole = ToPbm(picture);
  // The dots start at offset 10, so offset 12 is the third one; dropping two characters removes
  // the final newline and the last dot.
  const struct {
    const char* name;
    std::string text;
  } refused[] = {
      {"empty", ""},
      {"binary PBM", "P4" + whole.substr(2)},
      {"other width", "P1\n127 64\n" + whole.substr(10)},
      {"other height", "P1\n128 65\n" + whole.substr(10)},
      {"a dot short", whole.substr(0, whole.size() - 2)},
      {"not a dot", whole.substr(0, 12) + "2" + whole.substr(13)},
      {"no size", "P1\n"},
  };
  for (const auto& r : refused) EXPECT_FALSE(ParsePbm(r.text).has_value()) << r.name;
}

}  // namespace
}  // namespace lumeroth
