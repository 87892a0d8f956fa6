/*
 * Stores glyph pixels in one flat byte array, where Get and Set pass the same bounds check before
 * an offset is computed.
 */
#include "graphics/font_table.h"

#include "platform/failure.h"

namespace lumeroth {

void FontTable::Create(std::int16_t columns, std::int16_t rows) {
  created_ = true;
  // Clamped before the casts below, which would turn a negative size into a huge unsigned one.
  columns_ = columns < 0 ? 0 : columns;
  rows_ = rows < 0 ? 0 : rows;
  // assign() keeps the capacity, so reloading the same font does not reallocate.
  pixels_.assign(
      std::size_t{kCodes} * static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_),
      0);
  // Without this, codes from the previous font would still count as defined.
  defined_.fill(false);
}

bool FontTable::Inside(int code, int row, int column) const {
  return created_ && code >= 0 && code < kCodes && row >= 0 && row < rows_ && column >= 0 &&
         column < columns_;
}

std::size_t FontTable::Index(int code, int row, int column) const {
  // With 7 rows and 5 columns, code 65, row 2, column 3 gives (65 * 7 + 2) * 5 + 3 = 2288.
  return (static_cast<std::size_t>(code) * static_cast<std::size_t>(rows_) +
          static_cast<std::size_t>(row)) *
             static_cast<std::size_t>(columns_) +
         static_cast<std::size_t>(column);
}

bool FontTable::Get(int code, int row, int column) const {
  if (!Inside(code, row, column)) RaiseIndexOutOfRange();
  return pixels_[Index(code, row, column)] != 0;
}

void FontTable::Set(int code, int row, int column, bool lit) {
  if (!Inside(code, row, column)) RaiseIndexOutOfRange();
  pixels_[Index(code, row, column)] = lit ? 1 : 0;
  defined_[static_cast<std::size_t>(code)] = true;
}

bool FontTable::Defined(int code) const {
  // An out-of-range code yields false here instead of raising.
  return created_ && code >= 0 && code < kCodes && defined_[static_cast<std::size_t>(code)];
}

}  // namespace lumeroth
