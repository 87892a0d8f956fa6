/*
 * Turns the scaled raster into a complete PNG held in a string, using libpng's in-memory writer
 * twice. Failure of either call leads to the same exit, which throws with libpng's message.
 */
#include "virtual_display/png_picture.h"

#include <png.h>

#include <cstdint>
#include <cstring>

#include "platform/failure.h"
#include "virtual_display/png_raster.h"

namespace lumeroth {

std::string EncodePng(const PixelBuffer& picture, int scale) {
  // No lead bytes, because libpng adds the filter byte of each row itself.
  const PngRaster raster = RasterForPng(picture, scale, 0);
  const std::uint8_t* rgb = raster.bytes.data();

  // libpng's simplified interface: no setjmp, and errors come back as text. The first call
  // gives the size, the second fills the buffer.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::string bytes;
  // With a null buffer libpng writes nothing and stores the needed byte count in size.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb,
                                static_cast<png_int_32>(raster.stride), nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb,
                                  static_cast<png_int_32>(raster.stride), nullptr) != 0) {
      // On input size is the buffer's capacity and on success the bytes written, so the string is
      // cut to what was used.
      bytes.resize(size);
      return bytes;
    }
  }
  const std::string reason = image.message;
  png_image_free(&image);
  throw Failure(failure_number::kOutOfMemory, "Cannot make the PNG picture: " + reason);
}

}  // namespace lumeroth
