// Calls DrawText and DrawLine with arbitrary arguments on a buffer that already holds a
// picture, and holds each call to the rules of its drawing, worked out here afresh in wide
// integers: the only failures are an index out of range (9) and an overflow (6), each raised
// exactly where the rules raise it, and the buffer afterwards holds exactly the pixels the
// rules light (and, for text drawn with clearing, put out) up to that point and nothing more.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "display/display_buffer.h"
#include "fuzz/fuzz_check.h"
#include "graphics/font_table.h"
#include "graphics/vfd_text.h"
#include "platform/failure.h"

namespace {

using lumeroth::Failure;
using lumeroth::FontTable;
using lumeroth::PixelBuffer;

// Runs each real drawing call and a model of it on two copies of one picture, then compares
// outcome numbers and pixels. The input first supplies a font table and a starting picture, then
// picks a line or a text for each round. The model sends its arithmetic through In16 and Round and
// its dots through Light, which throw local types; Outcome turns those, and a Failure, into
// comparable numbers. A round's result is the next round's starting picture, so drawings pile up.
struct Overflow {};

// A value as a 16-bit signed integer holds it, or the overflow.
std::int64_t In16(std::int64_t value) {
  if (value < -32768 || value > 32767) throw Overflow{};
  return value;
}

// Nearest integer, an exact half to the even neighbour.
std::int64_t Round(double value) {
  const double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails both comparisons, also counts as an
  // overflow. The bounds keep the cast below within 64 bits.
  if (!(rounded >= -1e18 && rounded <= 1e18)) throw Overflow{};
  return static_cast<std::int64_t>(rounded);
}

bool Inside(std::int64_t x, std::int64_t y) {
  return x >= 0 && x < PixelBuffer::kWidth && y >= 0 && y < PixelBuffer::kHeight;
}

struct IndexOutOfRange {};

void Light(PixelBuffer& buffer, std::int64_t x, std::int64_t y, bool lit) {
  // Thrown before the buffer is touched, so dots set earlier in the call stay and the failing one
  // changes nothing.
  if (!Inside(x, y)) throw IndexOutOfRange{};
  buffer.Set(static_cast<int>(x), static_cast<int>(y), lit);
}

// 0 when the call succeeds, else the failure's number.
template <typename Draw>
int Outcome(Draw&& draw) {
  // Only these three types are turned into numbers. Any other exception leaves the fuzz target and
  // ends the run.
  try {
    draw();
  } catch (const Failure& failure) {
    return failure.Number();
  } catch (const Overflow&) {
    return 6;
  } catch (const IndexOutOfRange&) {
    return 9;
  }
  return 0;
}

void ExpectedText(PixelBuffer& buffer, const std::string& text, const FontTable& table,
                  std::int64_t x, std::int64_t y, std::int64_t width, std::int32_t align,
                  bool clear) {
  std::int64_t n = In16(static_cast<std::int64_t>(text.size()));
  // The sum is checked before the width is cut, so x = 32767 with width 1 overflows. At x = 100
  // and width 60 the sum is 160, and the width becomes 27.
  if (In16(x + width) > 127) width = In16(127 - x);
  // Width 0 skips both cutting and aligning, also when the step above has just made it 0, as it
  // does for x = 127 and width 10.
  if (width != 0) {
    // Rounding can keep more than fits: width 33 gives 5.5, so 6 characters, or 36 dots. A
    // negative width gives a count of zero or less, and nothing is drawn.
    if (In16(6 * n) > width) n = In16(Round(static_cast<double>(width) / 6.0));
    if (align == 1) {
      x = In16(In16(x + width) - In16(6 * n));
    } else if (align == 2) {
      // Centres the text: x = 10, width 60 and 4 characters give 36 / 2 + 10 = 28. The half is
      // rounded only after x is added, so it goes to the even position: 101.5 becomes 102. Other
      // align values than 1 and 2 leave x alone.
      x = In16(
          Round(static_cast<double>(In16(width - In16(6 * n))) / 2.0 + static_cast<double>(x)));
    }
  }
  for (std::int64_t m = 0; m < n; ++m) {
    // Going through unsigned char keeps bytes above 127 from becoming negative codes.
    const int code = static_cast<unsigned char>(text[static_cast<std::size_t>(m)]);
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 5; ++c) {
        const bool lit = table.Get(code, r, c);
        // An unlit dot is skipped before its position is worked out, so without clearing it can
        // neither overflow nor fall outside the buffer.
        if (!lit && !clear) continue;
        // Characters are 6 apart but 5 wide, so the gap column is left as it was, even with
        // clearing.
        const std::int64_t px = In16(In16(x + In16(6 * m)) + c);
        const std::int64_t py = In16(y + r);
        Light(buffer, px, py, lit);
      }
    }
  }
}

void ExpectedLine(PixelBuffer& buffer, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                  std::int64_t y2) {
  // Both differences are checked before any dot is set, so a line from -32768 to 1 overflows with
  // the picture unchanged.
  const std::int64_t dx = In16(x2 - x1);
  const std::int64_t dy = In16(y2 - y1);
  const double slope = dx == 0 ? 0.0 : static_cast<double>(dy) / static_cast<double>(dx);
  // A vertical line was given slope 0 above, so it comes here too. These lines run from the lower
  // to the higher coordinate whichever end was given first, which decides what is lit before a
  // failure. When both ends are the same point, nothing is drawn.
  if (slope == 0.0) {
    if (x1 != x2) {
      for (std::int64_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        Light(buffer, x, y1, true);
    } else if (y1 != y2) {
      for (std::int64_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        Light(buffer, x1, y, true);
    }
    return;
  }
  // Slanted lines step along the longer axis, x on a tie, from the first end towards the second.
  if (std::llabs(dx) >= std::llabs(dy)) {
    const std::int64_t step = dx > 0 ? 1 : -1;
    for (std::int64_t i = 0;; i += step) {
      // From (0,0) to (4,2) the slope is 0.5 and the offsets 0, 0.5, 1, 1.5, 2 round to 0, 0, 1,
      // 2, 2.
      const std::int64_t along = In16(Round(static_cast<double>(i) * slope));
      Light(buffer, In16(x1 + i), In16(y1 + along), true);
      // Tested after drawing so the far end is lit too. The step has the sign of dx, which is not
      // zero here, so i does reach it.
      if (i == dx) break;
    }
  } else {
    // The slope is inverted rather than dx divided by dy: the two can differ in the last bit,
    // which could tip an exact half the other way.
    const double reciprocal = 1.0 / slope;
    const std::int64_t step = dy > 0 ? 1 : -1;
    for (std::int64_t i = 0;; i += step) {
      const std::int64_t along = In16(Round(static_cast<double>(i) * reciprocal));
      Light(buffer, In16(x1 + along), In16(y1 + i), true);
      if (i == dy) break;
    }
  }
}

// Mostly near the buffer, now and then anywhere in the 16-bit range.
std::int16_t Coordinate(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return input.ConsumeIntegral<std::int16_t>();
    case 1:
      return input.ConsumeIntegralInRange<std::int16_t>(-32768, -32000);
    default:
      return input.ConsumeIntegralInRange<std::int16_t>(-10, 140);
  }
}

void FillTable(FuzzedDataProvider& input, FontTable& table) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return;  // never created: every glyph access fails
    case 1:
      table.Create(input.ConsumeIntegralInRange<std::int16_t>(-1, 7),
                   input.ConsumeIntegralInRange<std::int16_t>(-1, 9));
      break;
    default:
      table.Create(5, 7);
      break;
  }
  // One seed decides all the dots, so a full table uses up only four bytes of input.
  const auto seed = input.ConsumeIntegral<std::uint32_t>();
  for (int code = 0; code < FontTable::kCodes; ++code) {
    for (int r = 0; r < table.Rows(); ++r) {
      for (int c = 0; c < table.Columns(); ++c) {
        const std::uint32_t hash =
            (seed ^ static_cast<std::uint32_t>(code * 7919 + r * 31 + c)) * 2654435761U;
        // The top three bits give 0 to 7, so about three dots in eight are lit.
        table.Set(code, r, c, (hash >> 29) < 3);
      }
    }
  }
}

void FillPicture(FuzzedDataProvider& input, PixelBuffer& buffer) {
  // Compared with a number from 0 to 7, so 0 gives a blank picture and 8 a full one.
  const auto density = input.ConsumeIntegralInRange<std::uint32_t>(0, 8);
  // The low bit is forced on because the shifts and XORs below would never leave a state of zero.
  std::uint32_t state = input.ConsumeIntegral<std::uint32_t>() | 1U;
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      buffer.Set(x, y, (state & 7U) < density);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  FontTable table;
  FillTable(input, table);
  PixelBuffer before;
  FillPicture(input, before);

  const auto calls = input.ConsumeIntegralInRange(1, 8);
  for (int call = 0; call < calls && input.remaining_bytes() > 0; ++call) {
    PixelBuffer got = before;
    PixelBuffer expected = before;
    int gotOutcome = 0;
    int expectedOutcome = 0;
    if (input.ConsumeBool()) {
      const std::int16_t x1 = Coordinate(input);
      const std::int16_t y1 = Coordinate(input);
      const std::int16_t x2 = Coordinate(input);
      const std::int16_t y2 = Coordinate(input);
      gotOutcome = Outcome([&] { lumeroth::DrawLine(got, x1, y1, x2, y2); });
      expectedOutcome = Outcome([&] { ExpectedLine(expected, x1, y1, x2, y2); });
    } else {
      const std::int16_t x = Coordinate(input);
      const std::int16_t y = Coordinate(input);
      const std::int16_t width =
          input.ConsumeBool() ? input.ConsumeIntegral<std::int16_t>() : Coordinate(input);
      const auto align = input.ConsumeIntegralInRange<std::int32_t>(-1, 3);
      const bool clear = input.ConsumeBool();
      // Now and then longer than 5,461 characters, where 6 x n no longer fits 16 bits.
      const std::size_t length = input.ConsumeIntegralInRange(0, 15) == 0 ? 6000 : 40;
      std::string text = input.ConsumeRandomLengthString(length);
      // Lengths run from 5400 to 5999, on both sides of the limit.
      if (length == 6000) text.resize(5400 + text.size() % 600, 'A');
      gotOutcome =
          Outcome([&] { lumeroth::DrawText(got, text, table, x, y, width, align, clear); });
      expectedOutcome =
          Outcome([&] { ExpectedText(expected, text, table, x, y, width, align, clear); });
    }
    // Equal outcomes are not enough: the model reads the same font table, so both sides could
    // agree on some other failure number.
    FUZZ_CHECK(gotOutcome == 0 || gotOutcome == 6 || gotOutcome == 9);
    FUZZ_CHECK(gotOutcome == expectedOutcome);
    FUZZ_CHECK(got == expected);
    // A call that failed part way also passes its dots on to the next round.
    before = got;
  }
  return 0;
}
