/*
 * Copies a rectangle of the screen into memory through GDI and encodes such a picture as a PNG,
 * with zlib supplying the compression and the checksums. The window and client captures only work
 * out a rectangle in screen coordinates and hand it to the screen capture, so whatever covers the
 * window at that moment is in the picture too. A rectangle without area gives an empty picture,
 * which the PNG writer refuses with false.
 */
#include "tests/frontends/win32/screen_capture.h"

#include <zlib.h>

#include <cstdio>

namespace lumeroth::win32::test {
namespace {

void PutBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The length counts the data alone, while the checksum covers type and data together, hence the
// joined string. Empty data still gives a valid chunk of length 0.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  PutBig32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                 static_cast<uInt>(typed.size()))));
}

}  // namespace

Capture CaptureScreen(const RECT& area) {
  Capture picture;
  picture.width = area.right - area.left;
  picture.height = area.bottom - area.top;
  if (picture.width <= 0 || picture.height <= 0) return {};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  // A negative height makes the bitmap's rows run from the top, the order in which At() indexes
  // them.
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, screen, area.left, area.top, SRCCOPY);
  // GDI may batch its drawing, so the copy must be complete before the bits are read directly.
  GdiFlush();
  const auto* words = static_cast<const std::uint32_t*>(bits);
  picture.pixels.assign(words, words + static_cast<std::size_t>(picture.width) *
                                           static_cast<std::size_t>(picture.height));
  // The high byte of such a pixel holds no colour; clearing it lets pixels compare equal to plain
  // 0xRRGGBB values.
  for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

Capture CaptureWindow(HWND window) {
  RECT area{};
  GetWindowRect(window, &area);
  return CaptureScreen(area);
}

Capture CaptureClient(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
  return CaptureScreen(area);
}

bool SavePng(const Capture& picture, const std::string& path) {
  if (picture.width <= 0) return false;
  std::string raw;
  // Each row is one filter byte and three bytes a pixel: a 2x2 picture takes 2 * (1 + 6) = 14
  // bytes.
  raw.reserve(static_cast<std::size_t>(picture.height) *
              (1 + 3 * static_cast<std::size_t>(picture.width)));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t rgb = picture.At(x, y);
      raw.push_back(static_cast<char>((rgb >> 16) & 0xFF));
      raw.push_back(static_cast<char>((rgb >> 8) & 0xFF));
      raw.push_back(static_cast<char>(rgb & 0xFF));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
               reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK) {
    return false;
  }
  // The buffer had the worst-case size; compress() has put the real one in packedSize.
  packed.resize(packedSize);
  std::string header;
  PutBig32(header, static_cast<std::uint32_t>(picture.width));
  PutBig32(header, static_cast<std::uint32_t>(picture.height));
  // The explicit length keeps the zero bytes, which would otherwise end the string.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string file = "\x89PNG\r\n\x1a\n";
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The file is closed first even after a short write, and a failing close counts as a failure
  // because buffered data may be lost there.
  return std::fclose(out) == 0 && written;
}

}  // namespace lumeroth::win32::test
