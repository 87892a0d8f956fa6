#include "display/display_buffer.h"
#include "graphics/vfd_text.h"
#include "platform/numeric.h"

namespace lumeroth {
namespace {

// The character cell, whatever size the table was loaded with.
constexpr int kCellColumns = 5;
constexpr int kCellRows = 7;
constexpr int kAdvance = 6;
// x + width is limited to 127, not 128, so a field's last column is 126 at the most.
constexpr int kFieldLimit = 127;

}  // namespace

void DrawText(PixelBuffer& buffer, std::string_view sText, const FontTable& table, std::int16_t iX,
              std::int16_t iY, std::int16_t iWidth, std::int32_t lAlign, bool bClear) {
  using numeric::Add16;
  using numeric::Mul16;
  using numeric::Sub16;

  std::int16_t n = numeric::ToInt16(static_cast<std::int64_t>(sText.size()));

  // Applied before the width is tested for 0, so a start right of the limit gives a negative
  // field that draws nothing.
  if (Add16(iX, iWidth) > kFieldLimit) iWidth = Sub16(kFieldLimit, iX);

  if (iWidth != 0) {
    // Rounded, not truncated: the last cell may reach two columns past the field.
    if (Mul16(kAdvance, n) > iWidth) {
      n = numeric::RoundToInt16(static_cast<double>(iWidth) / kAdvance);
    }
    if (lAlign == text_align::kRight) {
      iX = Sub16(Add16(iX, iWidth), Mul16(kAdvance, n));
    } else if (lAlign == text_align::kCentre) {
      iX = numeric::RoundToInt16(static_cast<double>(Sub16(iWidth, Mul16(kAdvance, n))) / 2.0 +
                                 static_cast<double>(iX));
    }
  }

  for (int m = 0; m < n; ++m) {
    const int code = static_cast<unsigned char>(sText[static_cast<std::size_t>(m)]);
    for (int r = 0; r < kCellRows; ++r) {
      for (int c = 0; c < kCellColumns; ++c) {
        const bool lit = table.Get(code, r, c);
        // An unlit pixel is left alone unless clearing, and then its position is never
        // computed or checked.
        if (!lit && !bClear) continue;
        buffer.Set(Add16(Add16(iX, Mul16(kAdvance, m)), c), Add16(iY, r), lit);
      }
    }
  }
}

}  // namespace lumeroth
