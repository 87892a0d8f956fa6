#include "display/display_buffer.h"
#include "graphics/line_steps.h"
#include "graphics/vfd_text.h"

namespace lumeroth {

void DrawLine(PixelBuffer& buffer, std::int16_t iX1, std::int16_t iY1, std::int16_t iX2,
              std::int16_t iY2) {
  // No clipping: the first pixel outside the buffer fails, the ones before it stay lit.
  StepLine(iX1, iY1, iX2, iY2,
           [&buffer](std::int16_t x, std::int16_t y) { buffer.Set(x, y, true); });
}

}  // namespace lumeroth
