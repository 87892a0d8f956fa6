// Pictures of the module as PNG files, for people to look at.
#pragma once

#include <string>

#include "display/display_buffer.h"

namespace lumeroth {

inline constexpr int kLargestPngScale = 32;

// The 128 x 64 picture as the bytes of an RGB PNG file with each dot a `scale` x `scale`
// square, lit dots in the blue-green of a VFD on black. The caller writes them where they go,
// so a failed write never leaves a half picture behind. A scale outside 1..kLargestPngScale is
// failure 5.
std::string EncodePng(const PixelBuffer& picture, int scale = 4);

}  // namespace lumeroth
