/*
 * Expands the picture into one block of RGB rows, each with optional zero bytes in front. The
 * scale is checked first, which keeps the later divisions from dividing by zero and bounds the
 * allocation.
 */
#include "virtual_display/png_raster.h"

#include <cstring>
#include <string>

#include "platform/failure.h"
#include "virtual_display/png_picture.h"

namespace lumeroth {
namespace {

constexpr std::size_t kChannels = 3;
constexpr std::uint8_t kLit[kChannels] = {0x40, 0xF0, 0xD0};
constexpr std::uint8_t kDark[kChannels] = {0x00, 0x00, 0x00};

}  // namespace

PngRaster RasterForPng(const PixelBuffer& picture, int scale, std::size_t lead) {
  if (scale < 1 || scale > kLargestPngScale) {
    throw Failure(failure_number::kInvalidProcedureCall, "The PNG scale must be 1 to " +
                                                             std::to_string(kLargestPngScale) +
                                                             ", not " + std::to_string(scale));
  }
  PngRaster raster;
  raster.width = static_cast<std::size_t>(PixelBuffer::kWidth * scale);
  raster.height = static_cast<std::size_t>(PixelBuffer::kHeight * scale);
  // At scale 4 with one lead byte, a row is 1 + 512 * 3 = 1537 bytes.
  raster.stride = lead + raster.width * kChannels;
  // The zero fill is what sets the lead bytes, as the loop below writes only the dots after them.
  raster.bytes.assign(raster.stride * raster.height, 0);
  for (std::size_t row = 0; row < raster.height; ++row) {
    std::uint8_t* dots = &raster.bytes[row * raster.stride + lead];
    for (std::size_t column = 0; column < raster.width; ++column) {
      // Dividing by the scale repeats each source dot both ways: at scale 4, column 7 of row 9
      // shows dot (1, 2).
      const bool lit = picture.Get(static_cast<int>(column) / scale, static_cast<int>(row) / scale);
      std::memcpy(dots + column * kChannels, lit ? kLit : kDark, kChannels);
    }
  }
  return raster;
}

}  // namespace lumeroth
