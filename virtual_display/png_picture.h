// Pictures of the module as PNG files, for people to look at.
#pragma once

#include <string>

#include "display/display_buffer.h"

namespace lumeroth {

inline constexpr int kLargestPngScale = 32;

// Writes the 128 x 64 picture as an RGB PNG with each dot a `scale` x `scale` square, lit
// dots in the blue-green of a VFD on black. Raises a Failure naming the file and the reason
// when it cannot be written; a scale outside 1..kLargestPngScale is failure 5.
void WritePng(const PixelBuffer& picture, const std::string& path, int scale = 4);

}  // namespace lumeroth
