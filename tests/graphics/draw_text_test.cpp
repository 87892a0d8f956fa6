#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_buffer.h"
#include "graphics/font_table.h"
#include "graphics/vfd_text.h"
#include "platform/failure.h"
#include "tests/support/alloc_counter.h"

namespace lumeroth {
namespace {

// Every code a solid 5 x 7 block, so each drawn cell shows as a run of exactly 5 lit columns.
FontTable BlockFont() {
  FontTable table;
  table.Create(5, 7);
  for (int code = 0; code < FontTable::kCodes; ++code) {
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 5; ++c) table.Set(code, r, c, true);
    }
  }
  return table;
}

// Only the given column of every code lit (rows 0..6).
FontTable ColumnFont(int column) {
  FontTable table;
  table.Create(5, 7);
  for (int code = 0; code < FontTable::kCodes; ++code) {
    for (int r = 0; r < 7; ++r) table.Set(code, r, column, true);
  }
  return table;
}

// The first column of every run of lit pixels in row y; checks each run is one 5-wide cell.
std::vector<int> CellStarts(const PixelBuffer& buffer, int y) {
  std::vector<int> starts;
  for (int x = 0; x < PixelBuffer::kWidth; ++x) {
    if (buffer.Get(x, y) && (x == 0 || !buffer.Get(x - 1, y))) {
      int end = x;
      while (end < PixelBuffer::kWidth && buffer.Get(end, y)) ++end;
      EXPECT_EQ(end - x, 5) << "run from " << x;
      starts.push_back(x);
    }
  }
  return starts;
}

std::vector<int> Starts(int first, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(first + 6 * i);
  return out;
}

int LitCount(const PixelBuffer& buffer) {
  int lit = 0;
  for (auto pixel : buffer.Pixels()) lit += pixel;
  return lit;
}

std::optional<Failure> Draw(PixelBuffer& buffer, std::string_view text, const FontTable& table,
                            int x, int y, int width = 0, int align = text_align::kLeft,
                            bool clear = false) {
  try {
    DrawText(buffer, text, table, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::int16_t>(width), align, clear);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(DrawText, FittedAndAlignedFields) {
  const FontTable font = BlockFont();
  const std::string ten(10, 'X');
  const std::string eleven(11, 'X');
  struct Case {
    std::string text;
    int x, width, align;
    std::vector<int> starts;
  };
  const Case cases[] = {
      // The composer's fields.
      {"8:40:54PM", 63, 64, text_align::kRight, Starts(73, 9)},
      {"100.00%", 58, 40, text_align::kRight, Starts(56, 7)},
      {"1234.56Mb", 54, 48, text_align::kRight, Starts(54, 8)},
      // Centred: 2.5 + 10 rounds down to 12, 13.5 up to 14.
      {"XXXXXX", 10, 41, text_align::kCentre, Starts(12, 6)},
      {"XXXXXX", 11, 41, text_align::kCentre, Starts(14, 6)},
      {"XX", 0, 41, text_align::kCentre, Starts(14, 2)},
      // Fitting takes the rounded quotient.
      {eleven + eleven, 0, 62, text_align::kLeft, Starts(0, 10)},
      {eleven + eleven, 0, 64, text_align::kLeft, Starts(0, 11)},
      {ten, 0, 40, text_align::kLeft, Starts(0, 7)},
      {ten, 0, 48, text_align::kLeft, Starts(0, 8)},
      {"XXX", 0, 9, text_align::kLeft, Starts(0, 2)},
      {"XXX", 0, 15, text_align::kLeft, Starts(0, 2)},
      {"XXX", 0, 3, text_align::kLeft, {}},
      {"XXX", 20, 9, text_align::kRight, Starts(17, 2)},
      // A short text is not stretched; unknown alignment codes act as left.
      {"XX", 30, 60, text_align::kRight, Starts(78, 2)},
      {"XX", 30, 60, 7, Starts(30, 2)},
      {"XX", 30, 60, -1, Starts(30, 2)},
      // No field: everything from x on.
      {ten, 5, 0, text_align::kRight, Starts(5, 10)},
      {"", 5, 20, text_align::kCentre, {}},
  };
  for (const Case& c : cases) {
    PixelBuffer buffer;
    ASSERT_FALSE(Draw(buffer, c.text, font, c.x, 3, c.width, c.align)) << c.text << " " << c.x;
    EXPECT_EQ(CellStarts(buffer, 3), c.starts) << c.text << " at " << c.x << " in " << c.width;
    EXPECT_EQ(LitCount(buffer), 35 * static_cast<int>(c.starts.size()));
  }
}

TEST(DrawText, TheFieldLimit) {
  const FontTable font = BlockFont();
  {
    // 127 is not past the limit: the first column lands on 127, the second fails.
    PixelBuffer buffer;
    const auto failure = Draw(buffer, "X", font, 127, 0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
    EXPECT_TRUE(buffer.Get(127, 0));
    EXPECT_EQ(LitCount(buffer), 1);
  }
  {
    // Only the first column lit: at 127 it fits.
    PixelBuffer buffer;
    EXPECT_FALSE(Draw(buffer, "X", ColumnFont(0), 127, 0));
    EXPECT_EQ(LitCount(buffer), 7);
  }
  // From 128 on the limited width is negative and nothing is drawn, even with width 0.
  for (int x : {128, 130, 200, 32000}) {
    for (int width : {0, 10, -5}) {
      PixelBuffer buffer;
      EXPECT_FALSE(Draw(buffer, "XXXX", font, x, 0, width, text_align::kRight)) << x;
      EXPECT_FALSE(Draw(buffer, "XXXX", font, x, 0, width, text_align::kCentre)) << x;
      EXPECT_EQ(LitCount(buffer), 0);
    }
  }
  {
    // A field of 9 ending at the limit: its second cell reaches column 128.
    PixelBuffer buffer;
    const auto failure = Draw(buffer, "XXX", ColumnFont(4), 118, 0, 9);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
    EXPECT_TRUE(buffer.Get(122, 6));
    EXPECT_EQ(LitCount(buffer), 7);
    PixelBuffer fits;
    EXPECT_FALSE(Draw(fits, "XXX", ColumnFont(3), 118, 0, 9));
    EXPECT_TRUE(fits.Get(127, 6));
  }
  {
    // The limit shortens a field that runs past it.
    PixelBuffer buffer;
    EXPECT_FALSE(Draw(buffer, "XXXX", font, 100, 0, 100, text_align::kRight));
    EXPECT_EQ(CellStarts(buffer, 0), Starts(103, 4));
  }
}

TEST(DrawText, ClearFlag) {
  FontTable font;
  font.Create(5, 7);
  font.Set('o', 3, 2, true);
  PixelBuffer before;
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 10; ++y) before.Set(x, y, true);
  }
  PixelBuffer over = before;
  ASSERT_FALSE(Draw(over, "oo", font, 1, 1, 0, text_align::kLeft, false));
  EXPECT_EQ(over, before) << "drawing over lit pixels leaves them lit";

  PixelBuffer cleared = before;
  ASSERT_FALSE(Draw(cleared, "oo", font, 1, 1, 0, text_align::kLeft, true));
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 10; ++y) {
      const bool inCell = y >= 1 && y <= 7 && ((x >= 1 && x <= 5) || (x >= 7 && x <= 11));
      const bool glyph = y == 4 && (x == 3 || x == 9);
      EXPECT_EQ(cleared.Get(x, y), !inCell || glyph) << x << "," << y;
    }
  }
}

TEST(DrawText, CodesAreBytes0To255) {
  FontTable font;
  font.Create(5, 7);
  font.Set(0xE9, 0, 0, true);
  font.Set(0, 6, 4, true);
  PixelBuffer buffer;
  ASSERT_FALSE(Draw(buffer, std::string_view("\xE9\0", 2), font, 0, 0));
  EXPECT_TRUE(buffer.Get(0, 0));
  EXPECT_TRUE(buffer.Get(10, 6));
  EXPECT_EQ(LitCount(buffer), 2);
}

TEST(DrawText, UnusableTables) {
  FontTable never;
  PixelBuffer buffer;
  EXPECT_FALSE(Draw(buffer, "", never, 0, 0)) << "an empty text reads no pixel";
  auto failure = Draw(buffer, "A", never, 0, 0);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);

  for (auto [columns, rows] : {std::pair{5, 4}, std::pair{4, 7}}) {
    FontTable small;
    small.Create(static_cast<std::int16_t>(columns), static_cast<std::int16_t>(rows));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) small.Set('A', r, c, true);
    }
    PixelBuffer drawn;
    failure = Draw(drawn, "A", small, 0, 0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
    // Row by row: what came before the missing pixel stays drawn.
    EXPECT_EQ(LitCount(drawn), columns == 4 ? 4 : 20);
  }

  // Bigger tables draw only the 5 x 7 cell.
  FontTable big;
  big.Create(8, 9);
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 8; ++c) big.Set('A', r, c, true);
  }
  PixelBuffer drawn;
  ASSERT_FALSE(Draw(drawn, "AA", big, 0, 0));
  EXPECT_EQ(CellStarts(drawn, 0), Starts(0, 2));
  EXPECT_EQ(LitCount(drawn), 70);
}

TEST(DrawText, OutsideTheBufferFailsAfterDrawingWhatCameBefore) {
  const FontTable font = BlockFont();
  PixelBuffer buffer;
  auto failure = Draw(buffer, "XX", font, 0, 60);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
  EXPECT_EQ(LitCount(buffer), 4 * 5) << "rows 60..63 of the first cell";

  // No field: a long text is drawn cell after cell until a lit pixel passes column 127.
  PixelBuffer wide;
  failure = Draw(wide, std::string(22, 'X'), font, 0, 0);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
  EXPECT_EQ(LitCount(wide), 21 * 35 + 2) << "21 whole cells, then columns 126 and 127 of row 0";
  EXPECT_TRUE(wide.Get(127, 0));
  EXPECT_FALSE(wide.Get(126, 1));

  PixelBuffer left;
  failure = Draw(left, "X", font, -1, 0);
  ASSERT_TRUE(failure);
  EXPECT_EQ(LitCount(left), 0);
  // Unlit pixels are not tested unless the cell is cleared.
  PixelBuffer column;
  EXPECT_FALSE(Draw(column, "X", ColumnFont(2), -2, 57));
  EXPECT_EQ(LitCount(column), 7);
  failure = Draw(column, "X", ColumnFont(2), -2, 57, 0, text_align::kLeft, true);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kIndexOutOfRange);
}

TEST(DrawText, SixteenBitOverflow) {
  const FontTable font = BlockFont();
  struct Case {
    std::string text;
    int x, y, width;
    int number;
  };
  const Case cases[] = {
      {std::string(5462, ' '), 0, 0, 10, failure_number::kOverflow},  // 6 x 5462 > 32767
      {std::string(5461, ' '), 0, 0, 10, 0},
      {std::string(32768, ' '), 0, 0, 0, failure_number::kOverflow},
      {"X", 32767, 0, 1, failure_number::kOverflow},    // x + width
      {"X", -32768, 0, -1, failure_number::kOverflow},  // x + width
      {"X", 0, 32767, 0, failure_number::kIndexOutOfRange},
      {"X", 0, -32768, 0, failure_number::kIndexOutOfRange},
  };
  for (const Case& c : cases) {
    PixelBuffer buffer;
    const auto failure = Draw(buffer, c.text, font, c.x, c.y, c.width);
    if (c.number == 0) {
      EXPECT_FALSE(failure) << c.text.size();
    } else {
      ASSERT_TRUE(failure) << c.text.size() << " " << c.x << "," << c.y;
      EXPECT_EQ(failure->Number(), c.number) << c.text.size() << " " << c.x << "," << c.y;
    }
  }
}

TEST(DrawText, ARowPastTheSixteenBitRangeIsAnOverflow) {
  // Only the bottom row lit: y + 6 is computed for the first time when that row is drawn.
  FontTable font;
  font.Create(5, 7);
  font.Set('_', 6, 0, true);
  PixelBuffer buffer;
  const auto failure = Draw(buffer, "_", font, 0, 32762);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kOverflow);
  EXPECT_EQ(buffer, PixelBuffer{});
}

TEST(DrawText, ShippedFontGlyphsOnTheScreen) {
  FontTable font;
  LoadFont(LUMEROTH_FONT_PATH, font, 5, 7);
  PixelBuffer buffer;
  DrawText(buffer, "8:40:54PM", font, 63, 0, 64, text_align::kRight, false);
  int rightmost = -1;
  for (int x = 0; x < PixelBuffer::kWidth; ++x) {
    for (int y = 0; y < PixelBuffer::kHeight; ++y) {
      if (buffer.Get(x, y)) rightmost = x;
    }
  }
  EXPECT_LE(rightmost, 125);
  EXPECT_GE(rightmost, 121);
  // The colon's dots sit in the middle column of its cell, nothing in the gaps between cells.
  for (int y = 0; y < 7; ++y) {
    for (int m = 0; m < 9; ++m) EXPECT_FALSE(buffer.Get(73 + 6 * m + 5, y));
  }
}

TEST(DrawText, AllocatesNothing) {
  FontTable font;
  LoadFont(LUMEROTH_FONT_PATH, font, 5, 7);
  PixelBuffer buffer;
  const std::string time = "12:59:59PM";
  test::AllocationScope scope;
  DrawText(buffer, "1234.56Mb", font, 54, 56, 48, text_align::kRight, false);
  DrawText(buffer, time, font, 63, 0, 64, text_align::kRight, false);
  DrawText(buffer, "CPU: ", font, 0, 48, 0, text_align::kLeft, true);
  EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
}  // namespace lumeroth
