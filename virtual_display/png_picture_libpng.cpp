#include "virtual_display/png_picture.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/failure.h"

namespace lumeroth {
namespace {

constexpr int kChannels = 3;
constexpr std::uint8_t kLit[kChannels] = {0x40, 0xF0, 0xD0};
constexpr std::uint8_t kDark[kChannels] = {0x00, 0x00, 0x00};

}  // namespace

std::string EncodePng(const PixelBuffer& picture, int scale) {
  if (scale < 1 || scale > kLargestPngScale) {
    throw Failure(failure_number::kInvalidProcedureCall, "The PNG scale must be 1 to " +
                                                             std::to_string(kLargestPngScale) +
                                                             ", not " + std::to_string(scale));
  }
  const auto width = static_cast<std::size_t>(PixelBuffer::kWidth * scale);
  const auto height = static_cast<std::size_t>(PixelBuffer::kHeight * scale);
  const std::size_t stride = width * kChannels;
  std::vector<std::uint8_t> rgb(stride * height);
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t column = 0; column < width; ++column) {
      const bool lit = picture.Get(static_cast<int>(column) / scale, static_cast<int>(row) / scale);
      std::memcpy(&rgb[row * stride + column * kChannels], lit ? kLit : kDark, kChannels);
    }
  }

  // libpng's simplified interface: no setjmp, and errors come back as text. The first call
  // gives the size, the second fills the buffer.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::string bytes;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(),
                                static_cast<png_int_32>(stride), nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(),
                                  static_cast<png_int_32>(stride), nullptr) != 0) {
      bytes.resize(size);
      return bytes;
    }
  }
  const std::string reason = image.message;
  png_image_free(&image);
  throw Failure(failure_number::kOutOfMemory, "Cannot make the PNG picture: " + reason);
}

}  // namespace lumeroth
