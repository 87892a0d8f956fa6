// The PNG writer for builds without libpng: the file is framed here and its picture data
// compressed with zlib. Rows carry no filter, which compresses a two-colour picture well.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "virtual_display/png_picture.h"
#include "virtual_display/png_raster.h"

namespace lumeroth {
namespace {

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(word >> shift));
  }
}

void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
              const std::vector<std::uint8_t>& body) {
  PutWord(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  PutWord(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string EncodePng(const PixelBuffer& picture, int scale) {
  const PngRaster raster = RasterForPng(picture, scale, 1);  // rows led by filter 0
  const std::vector<std::uint8_t>& rows = raster.bytes;
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  const int result = compress2(packed.data(), &packedSize, rows.data(),
                               static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION);
  if (result != Z_OK) {
    throw Failure(failure_number::kOutOfMemory,
                  std::string("Cannot make the PNG picture: ") + zError(result));
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutWord(header, static_cast<std::uint32_t>(raster.width));
  PutWord(header, static_cast<std::uint32_t>(raster.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return std::string(file.begin(), file.end());
}

}  // namespace lumeroth
