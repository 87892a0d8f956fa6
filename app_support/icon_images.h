// The program's own pictures, drawn in code so every front end shows the same ones.
#pragma once

#include <cstdint>

#include "platform/icon_handles.h"

namespace lumeroth {

inline constexpr std::int16_t kMeterSegments = 5;

// A meter of five stacked segments with the lowest `litSegments` (0..5) lit: the tray image
// of a CPU level.
IconImage LevelMeterIcon(std::int16_t litSegments);
// The framed area graph: the executable's icon, the main window's and the About box picture.
IconImage ProgramIcon();
// The icon holder's own framed area graph: the same small image as ProgramIcon, a different
// large one. Also the Preferences window's icon and the tray image while the CPU icon is off.
IconImage HolderIcon();
// The About window's icon: a question mark.
IconImage QuestionIcon();

}  // namespace lumeroth
