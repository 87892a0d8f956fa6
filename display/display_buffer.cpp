/*
 * Reads and writes single pixels in a row-by-row byte array, refusing bad coordinates first.
 */
#include "display/display_buffer.h"

#include "platform/failure.h"

namespace lumeroth {
namespace {
bool Inside(int x, int y) {
  return x >= 0 && x < PixelBuffer::kWidth && y >= 0 && y < PixelBuffer::kHeight;
}
}  // namespace

bool PixelBuffer::Get(int x, int y) const {
  // Unchecked, (128, 0) would give element 128, which is pixel (0, 1).
  if (!Inside(x, y)) RaiseIndexOutOfRange();
  return pixels_[static_cast<std::size_t>(y * kWidth + x)] != 0;
}

void PixelBuffer::Set(int x, int y, bool lit) {
  if (!Inside(x, y)) RaiseIndexOutOfRange();
  pixels_[static_cast<std::size_t>(y * kWidth + x)] = lit ? 1 : 0;
}

}  // namespace lumeroth
