// The in-memory copy of the module's 128 x 64 dots. Every access checks both indices.
#pragma once

#include <array>
#include <cstdint>

namespace lumeroth {

class PixelBuffer {
 public:
  static constexpr int kWidth = 128;
  static constexpr int kHeight = 64;

  // Raise failure 9 (index out of range) and touch nothing when x or y is outside the bounds.
  bool Get(int x, int y) const;
  void Set(int x, int y, bool lit);

  // Pixel (x, y) is element y * 128 + x; a byte per pixel, 0 or 1.
  const std::array<std::uint8_t, kWidth * kHeight>& Pixels() const { return pixels_; }

  friend bool operator==(const PixelBuffer&, const PixelBuffer&) = default;

 private:
  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
};

}  // namespace lumeroth
