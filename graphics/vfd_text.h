// Raster graphics into the frame buffer: the font file, text and lines. None of these
// catches a failure; what was drawn (or loaded) before it stays, and the failure passes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/font_table.h"

namespace lumeroth {

class PixelBuffer;

namespace text_align {
inline constexpr std::int32_t kLeft = 0;
inline constexpr std::int32_t kRight = 1;
inline constexpr std::int32_t kCentre = 2;
}  // namespace text_align

// Recreates `table` blank, then fills it from the font file at `sPath`.
void LoadFont(const std::string& sPath, FontTable& table, std::int16_t iColumns,
              std::int16_t iRows);

// Draws `sText` in 5x7 cells, 6 pixels apart, from (iX, iY); fitted and aligned in a field of
// `iWidth` pixels unless it is 0. `lAlign` is one of text_align; `bClear` writes unlit glyph
// pixels off as well.
void DrawText(PixelBuffer& buffer, std::string_view sText, const FontTable& table, std::int16_t iX,
              std::int16_t iY, std::int16_t iWidth, std::int32_t lAlign, bool bClear);

// Lights the pixels of the line from (iX1, iY1) to (iX2, iY2); nothing for a single point.
void DrawLine(PixelBuffer& buffer, std::int16_t iX1, std::int16_t iY1, std::int16_t iX2,
              std::int16_t iY2);

}  // namespace lumeroth
