/*
 * Draws the picture as text by taking rows in pairs and choosing one of four cells for each pair
 * of dots.
 */
#include "virtual_display/terminal_picture.h"

namespace lumeroth {
namespace {

constexpr char kNeither[] = " ";
constexpr char kUpper[] = "\u2580";  // upper half block
constexpr char kLower[] = "\u2584";  // lower half block
constexpr char kBoth[] = "\u2588";   // full block
// The size without the closing NUL; a half or full block takes three bytes in UTF-8, a space just
// one.
constexpr std::size_t kBlockBytes = sizeof(kBoth) - 1;

}  // namespace

std::string RenderHalfBlocks(const PixelBuffer& picture) {
  std::string text;
  // Reserves for the largest case, every cell a block: 32 * (128 * 3 + 1) = 12320 bytes in UTF-8.
  text.reserve(static_cast<std::size_t>(PixelBuffer::kHeight / 2) *
               (static_cast<std::size_t>(PixelBuffer::kWidth) * kBlockBytes + 1));
  for (int y = 0; y < PixelBuffer::kHeight; y += 2) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      const bool upper = picture.Get(x, y);
      // The height of 64 is even, so y + 1 is at most 63 and stays inside the picture.
      const bool lower = picture.Get(x, y + 1);
      text += upper ? (lower ? kBoth : kUpper) : (lower ? kLower : kNeither);
    }
    text += '\n';
  }
  return text;
}

}  // namespace lumeroth
