// The glyph table: Boolean pixels indexed (character code, row, column).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lumeroth {

class FontTable {
 public:
  static constexpr int kCodes = 256;

  // A table that has never been created has no dimensions at all: every access fails.
  FontTable() = default;

  // Recreates the table with codes 0..255, rows 0..rows-1, columns 0..columns-1, all unlit.
  // Negative sizes give an empty table (every access fails).
  void Create(std::int16_t columns, std::int16_t rows);

  bool Created() const { return created_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  // Raise failure 9 when an index is outside the table (or the table was never created).
  bool Get(int code, int row, int column) const;
  void Set(int code, int row, int column, bool lit);

  // Whether any pixel of `code` has been written since Create, so a preview can tell a
  // blank glyph the file defines (the space) from a code the file never mentions.
  bool Defined(int code) const;

 private:
  bool Inside(int code, int row, int column) const;
  std::size_t Index(int code, int row, int column) const;

  bool created_ = false;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<bool, kCodes> defined_{};
};

}  // namespace lumeroth
