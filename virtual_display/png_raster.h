// The dots both PNG encoders write: the picture scaled up in 8-bit RGB rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/display_buffer.h"

namespace lumeroth {

struct PngRaster {
  std::size_t width = 0;   // dots
  std::size_t height = 0;  // rows
  std::size_t stride = 0;  // bytes from one row to the next
  std::vector<std::uint8_t> bytes;
};

// Each dot a `scale` x `scale` square, lit dots in the blue-green of a VFD on black; each row
// begins with `lead` zero bytes (1 for the filter byte of a PNG data stream, 0 for libpng).
// A scale outside 1..kLargestPngScale is failure 5.
PngRaster RasterForPng(const PixelBuffer& picture, int scale, std::size_t lead);

}  // namespace lumeroth
