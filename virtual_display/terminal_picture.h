// The module's picture as text for a terminal: Unicode half blocks, two rows of dots per
// character cell, so the 128 x 64 dots fit in 128 columns and 32 lines.
#pragma once

#include <string>

#include "display/display_buffer.h"

namespace lumeroth {

// 32 lines of 128 characters, each line ending in "\n". A cell shows its upper dot, its
// lower dot, both (full block) or neither (space).
std::string RenderHalfBlocks(const PixelBuffer& picture);

}  // namespace lumeroth
