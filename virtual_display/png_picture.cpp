/*
 * Scales the picture up into an RGB buffer in memory and has libpng write that buffer to a file.
 * The scale is checked before anything is allocated or opened. A failed write is thrown as a
 * Failure carrying the system's error when there is one, and libpng's message otherwise.
 */
#include "virtual_display/png_picture.h"

#include <png.h>

#include <cerrno>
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

void WritePng(const PixelBuffer& picture, const std::string& path, int scale) {
  if (scale < 1 || scale > kLargestPngScale) {
    throw Failure(failure_number::kInvalidProcedureCall, "The PNG scale must be 1 to " +
                                                             std::to_string(kLargestPngScale) +
                                                             ", not " + std::to_string(scale));
  }
  const auto width = static_cast<std::size_t>(PixelBuffer::kWidth * scale);
  const auto height = static_cast<std::size_t>(PixelBuffer::kHeight * scale);
  // At scale 4 the picture is 512 x 256, so a row takes 1536 bytes and the whole buffer 393216.
  const std::size_t stride = width * kChannels;
  std::vector<std::uint8_t> rgb(stride * height);
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t column = 0; column < width; ++column) {
      // Integer division maps each scale x scale square back to one dot: at scale 4, columns 4 to
      // 7 all read x = 1.
      const bool lit = picture.Get(static_cast<int>(column) / scale, static_cast<int>(row) / scale);
      std::memcpy(&rgb[row * stride + column * kChannels], lit ? kLit : kDark, kChannels);
    }
  }

  // libpng's simplified interface: no setjmp, and errors come back as text.
  png_image image;
  // libpng's simplified interface expects the structure zeroed, its opaque pointer included,
  // before the version is set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Library calls do not clear errno on success, so an old value could otherwise pass for the
  // cause of this failure.
  errno = 0;
  const int written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                              static_cast<png_int_32>(stride), nullptr);
  // Saved straight away, before the string work and cleanup below can change it.
  const int error = errno;
  if (written == 0) {
    // The text is copied into a string before the image is freed.
    const std::string reason = error != 0 ? std::strerror(error) : image.message;
    png_image_free(&image);
    throw Failure(error != 0 ? error : failure_number::kPathFileAccessError,
                  "Cannot write the PNG picture '" + path + "': " + reason);
  }
}

}  // namespace lumeroth
