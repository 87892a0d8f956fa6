// The in-memory copy of the module's 128 x 64 dots. Every access checks both indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/failure.h"

namespace lumeroth {

class PixelBuffer {
 public:
  static constexpr int kWidth = 128;
  static constexpr int kHeight = 64;

  // Raise failure 9 (index out of range) and touch nothing when x or y is outside the bounds.
  // Inline: a frame reads all 8192 pixels and a tick clears them all.
  bool Get(int x, int y) const { return pixels_[Index(x, y)] != 0; }
  void Set(int x, int y, bool lit) { pixels_[Index(x, y)] = lit ? 1 : 0; }

  // Pixel (x, y) is element y * 128 + x; a byte per pixel, 0 or 1.
  const std::array<std::uint8_t, kWidth * kHeight>& Pixels() const { return pixels_; }

  friend bool operator==(const PixelBuffer&, const PixelBuffer&) = default;

 private:
  static std::size_t Index(int x, int y) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) RaiseIndexOutOfRange();
    return static_cast<std::size_t>(y * kWidth + x);
  }

  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
};

}  // namespace lumeroth
