// Pictures of the 128 x 64 buffer as text PBM (P1): readable in a diff, so golden pictures
// in the tests and the preview tools use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "display/display_buffer.h"

namespace lumeroth {

// "P1\n128 64\n" then one line of 128 digits per row, 1 = lit.
std::string ToPbm(const PixelBuffer& picture);

// Reads a P1 picture of exactly 128 x 64; comments (#) and any whitespace between digits are
// allowed. Nothing for anything else.
std::optional<PixelBuffer> ParsePbm(std::string_view text);

}  // namespace lumeroth
