// An icon file (.ico) of one of the program's pictures: its 32x32 and 16x16 images in 16
// colours, as the executable's icon resource carries them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/icon_handles.h"

namespace lumeroth::win32 {

std::vector<std::uint8_t> IcoFile(const IconImage& image);

}  // namespace lumeroth::win32
