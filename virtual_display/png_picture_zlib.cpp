// The PNG writer for builds without libpng: the file is framed here and its picture data
// compressed with zlib. Rows carry no filter, which compresses a two-colour picture well.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "virtual_display/png_picture.h"

namespace lumeroth {
namespace {

constexpr int kChannels = 3;
constexpr std::uint8_t kLit[kChannels] = {0x40, 0xF0, 0xD0};
constexpr std::uint8_t kDark[kChannels] = {0x00, 0x00, 0x00};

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
  if (scale < 1 || scale > kLargestPngScale) {
    throw Failure(failure_number::kInvalidProcedureCall, "The PNG scale must be 1 to " +
                                                             std::to_string(kLargestPngScale) +
                                                             ", not " + std::to_string(scale));
  }
  const auto width = static_cast<std::size_t>(PixelBuffer::kWidth * scale);
  const auto height = static_cast<std::size_t>(PixelBuffer::kHeight * scale);
  const std::size_t stride = 1 + width * kChannels;  // the filter byte, then the dots
  std::vector<std::uint8_t> rows(stride * height);
  for (std::size_t row = 0; row < height; ++row) {
    rows[row * stride] = 0;
    for (std::size_t column = 0; column < width; ++column) {
      const bool lit = picture.Get(static_cast<int>(column) / scale, static_cast<int>(row) / scale);
      std::memcpy(&rows[row * stride + 1 + column * kChannels], lit ? kLit : kDark, kChannels);
    }
  }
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
  PutWord(header, static_cast<std::uint32_t>(width));
  PutWord(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return std::string(file.begin(), file.end());
}

}  // namespace lumeroth
