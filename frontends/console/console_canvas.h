// The terminal's picture before it reaches the terminal: a grid of character cells, each with
// its colours and attributes. The screen composes one for the terminal's size; the terminal
// (ncurses) draws it, sending only what changed. Tests read it as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumeroth::console {

namespace colour {
inline constexpr std::uint8_t kDefault = 255;
inline constexpr std::uint8_t kModule = 254;  // the lit dots of the module
// 0..15: the 16 colours of the icons, in the usual terminal order (black, dark red, ...).
}  // namespace colour

namespace attr {
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kInverse = 2;
inline constexpr std::uint8_t kDim = 4;
inline constexpr std::uint8_t kUnderline = 8;
}  // namespace attr

struct Style {
  std::uint8_t fg = colour::kDefault;
  std::uint8_t bg = colour::kDefault;
  std::uint8_t attrs = 0;
  friend bool operator==(const Style&, const Style&) = default;
};

struct Cell {
  char32_t ch = U' ';
  Style style;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A run of text in one style; a line is a list of them.
struct Span {
  std::string text;  // UTF-8, one column per code point
  Style style;
};
using StyledLine = std::vector<Span>;

// Columns a line takes.
int Width(const StyledLine& line);
std::u32string Decode(std::string_view utf8);
std::string Encode(std::u32string_view text);

class Canvas {
 public:
  Canvas(int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // Writes from (x, y) to the right; what falls outside the canvas is cut off.
  void Put(int x, int y, std::string_view utf8, Style style = {});
  void Put(int x, int y, const StyledLine& line, int width = -1);
  void PutCell(int x, int y, char32_t ch, Style style);
  const Cell& At(int x, int y) const;

  // Row `y` as UTF-8 text, trailing blanks removed.
  std::string Text(int y) const;

 private:
  int columns_;
  int rows_;
  std::vector<Cell> cells_;
};

}  // namespace lumeroth::console
