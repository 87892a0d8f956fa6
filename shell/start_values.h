// The values a run starts with. Without options they are the program's defaults; the command
// line may name others, which suits a service that has no Preferences dialog to open.
#pragma once

#include <cstdint>

namespace lumeroth {

inline constexpr std::int16_t kFullBrightness = 15;

struct StartValues {
  std::int32_t refreshTime = 1000;  // milliseconds
  std::int16_t enableCPUIcon = 1;   // check states, 1 on, 0 off
  std::int16_t fillGraph = 1;
  std::int16_t brightness = kFullBrightness;  // the module's levels, 0 (dimmest) to 15

  bool operator==(const StartValues&) const = default;
};

}  // namespace lumeroth
