/*
 * Converts between UTF-8 and code points and keeps a grid of styled cells stored row by row. Text
 * comes in through Put, is decoded so that each code point takes one column, and lands in the grid
 * through PutCell, which does the clipping. Text goes the other way, encoding a row of cells
 * again.
 */
#include "frontends/console/console_canvas.h"

namespace lumeroth::console {

std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    int extra = byte < 0x80 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) {
      out += U'?';  // a stray continuation byte or a cut sequence
      ++i;
      continue;
    }
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 further bytes: C3 A9 gives 3, then
    // 3 << 6 | 0x29 = 0xE9.
    char32_t code = extra == 0 ? byte : static_cast<char32_t>(byte & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out += code;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string Encode(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int Width(const StyledLine& line) {
  std::size_t width = 0;
  for (const Span& span : line) width += Decode(span.text).size();
  return static_cast<int>(width);
}

// Negative sizes become 0, and cells_ is sized from the clamped members.
Canvas::Canvas(int columns, int rows)
    : columns_(columns < 0 ? 0 : columns),
      rows_(rows < 0 ? 0 : rows),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

void Canvas::PutCell(int x, int y, char32_t ch, Style style) {
  // Without the test on x, a cell past the right edge would land in the next row.
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
  cells_[static_cast<std::size_t>(y * columns_ + x)] = {ch, style};
}

void Canvas::Put(int x, int y, std::string_view utf8, Style style) {
  for (const char32_t c : Decode(utf8)) PutCell(x++, y, c, style);
}

void Canvas::Put(int x, int y, const StyledLine& line, int width) {
  // A negative width means up to the canvas edge; x = 10 with width 5 stops before column 15.
  const int end = width < 0 ? columns_ : x + width;
  for (const Span& span : line) {
    for (const char32_t c : Decode(span.text)) {
      if (x >= end) return;
      PutCell(x++, y, c, span.style);
    }
  }
}

const Cell& Canvas::At(int x, int y) const {
  // Unlike PutCell, this needs x and y inside the canvas.
  return cells_[static_cast<std::size_t>(y * columns_ + x)];
}

std::string Canvas::Text(int y) const {
  std::u32string row;
  for (int x = 0; x < columns_; ++x) row += At(x, y).ch;
  while (!row.empty() && row.back() == U' ') row.pop_back();
  return Encode(row);
}

}  // namespace lumeroth::console
