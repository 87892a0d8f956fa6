#include "tests/frontends/win32/ico_file.h"

namespace lumeroth::win32 {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Rows of a bitmap are padded to 32 bits.
constexpr std::uint32_t RowBytes(int width, int bits) {
  return static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
}

template <int Size>
constexpr std::uint32_t ImageBytes() {
  return 40 + 16 * 4 + (RowBytes(Size, 4) + RowBytes(Size, 1)) * Size;
}

// The image as the file holds it: a bitmap header of twice the height (colour rows, then the
// transparency mask), the palette, the 4-bit colour rows and the 1-bit mask rows, bottom up.
template <int Size>
void PutImage(std::vector<std::uint8_t>& out, const IconBitmap<Size>& bitmap) {
  constexpr std::uint32_t kColourRow = RowBytes(Size, 4);
  constexpr std::uint32_t kMaskRow = RowBytes(Size, 1);
  Put32(out, 40);
  Put32(out, Size);
  Put32(out, 2 * Size);
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);
  Put32(out, (kColourRow + kMaskRow) * Size);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 16);
  Put32(out, 0);
  for (const std::uint32_t rgb : kIconPalette) {
    out.push_back(static_cast<std::uint8_t>(rgb & 0xFF));
    out.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
    out.push_back(0);
  }
  for (int y = Size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(kColourRow, 0);
    for (int x = 0; x < Size; ++x) {
      std::uint8_t index = bitmap.At(x, y);
      if (index >= kIconPalette.size()) index = 0;  // shown through the mask
      row[static_cast<std::size_t>(x / 2)] |=
          static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = Size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(kMaskRow, 0);
    for (int x = 0; x < Size; ++x) {
      if (bitmap.At(x, y) >= kIconPalette.size()) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

template <int Size>
void PutEntry(std::vector<std::uint8_t>& out, std::uint32_t offset) {
  out.push_back(static_cast<std::uint8_t>(Size));
  out.push_back(static_cast<std::uint8_t>(Size));
  out.push_back(16);  // colours
  out.push_back(0);
  Put16(out, 1);  // planes
  Put16(out, 4);  // bits per pixel
  Put32(out, ImageBytes<Size>());
  Put32(out, offset);
}

}  // namespace

std::vector<std::uint8_t> IcoFile(const IconImage& image) {
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // an icon
  Put16(out, 2);  // two images
  constexpr std::uint32_t kFirst = 6 + 2 * 16;
  PutEntry<32>(out, kFirst);
  PutEntry<16>(out, kFirst + ImageBytes<32>());
  PutImage(out, image.large);
  PutImage(out, image.small);
  return out;
}

}  // namespace lumeroth::win32
