/*
 * Writes a picture as P1 text and reads such text back. Both directions go row by row from the
 * top, left to right. The reader moves one position through the text, which the helpers advance
 * past blanks, comments and numbers, and it gives up at the first mismatch.
 */
#include "virtual_display/pbm.h"

#include <cctype>

namespace lumeroth {

std::string ToPbm(const PixelBuffer& picture) {
  std::string out = "P1\n128 64\n";
  // Room for 64 rows of 128 digits and a newline, 8256 bytes after the header.
  out.reserve(out.size() + (PixelBuffer::kWidth + 1) * PixelBuffer::kHeight);
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) out += picture.Get(x, y) ? '1' : '0';
    out += '\n';
  }
  return out;
}

namespace {

// Skips whitespace and # comments.
void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size()) {
    // The cast matters because isspace and isdigit are undefined for negative char values other
    // than EOF.
    if (std::isspace(static_cast<unsigned char>(text[at]))) {
      ++at;
    } else if (text[at] == '#') {
      while (at < text.size() && text[at] != '\n') ++at;
    } else {
      return;
    }
  }
}

std::optional<int> ReadNumber(std::string_view text, std::size_t& at) {
  SkipBlanks(text, at);
  int value = 0;
  std::size_t start = at;
  // Stopping after six digits keeps the value at 999999 or less, so the int cannot overflow. A
  // longer number leaves its remaining digits unread.
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 6) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PixelBuffer> ParsePbm(std::string_view text) {
  std::size_t at = 0;
  SkipBlanks(text, at);
  if (text.substr(at, 2) != "P1") return std::nullopt;
  at += 2;
  // An empty optional compares unequal to any number, so a missing size is refused along with a
  // wrong one.
  if (ReadNumber(text, at) != PixelBuffer::kWidth) return std::nullopt;
  if (ReadNumber(text, at) != PixelBuffer::kHeight) return std::nullopt;
  PixelBuffer picture;
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      // Skipping before each dot lets digits stand packed together, as ToPbm writes them, or
      // apart.
      SkipBlanks(text, at);
      if (at >= text.size() || (text[at] != '0' && text[at] != '1')) return std::nullopt;
      picture.Set(x, y, text[at] == '1');
      ++at;
    }
  }
  return picture;
}

}  // namespace lumeroth
