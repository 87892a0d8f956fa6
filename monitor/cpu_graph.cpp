#include <algorithm>

#include "display/noritake_vfd.h"
#include "graphics/vfd_text.h"
#include "monitor/system_info.h"
#include "platform/numeric.h"

namespace lumeroth {

using numeric::Add16;
using numeric::Sub16;

void modSystemInfo::AddCPUSample(const double& dValue) {
  // Shift first: a value that does not fit fails with the history already moved on.
  std::copy(CPUHistory.begin() + 1, CPUHistory.end(), CPUHistory.begin());
  CPUHistory[kHistorySize - 1] = numeric::FloorToInt32(dValue);
}

void modSystemInfo::DrawCPUGraph(std::int16_t iX, std::int16_t iY, std::int16_t iWidth,
                                 std::int16_t iHeight) {
  PixelBuffer& buffer = vfd_.DisplayBuffer;
  const std::int16_t right = Add16(iX, iWidth);

  // The frame without its corners: top, right, bottom, left. The bottom row is worked out
  // only after the top edge is drawn, so a frame too tall for 16 bits fails with that edge lit.
  DrawLine(buffer, Add16(iX, 1), iY, Sub16(right, 1), iY);
  const std::int16_t bottom = Add16(iY, iHeight);
  DrawLine(buffer, right, Add16(iY, 1), right, Sub16(bottom, 1));
  DrawLine(buffer, Sub16(right, 1), bottom, Add16(iX, 1), bottom);
  DrawLine(buffer, iX, Sub16(bottom, 1), iX, Add16(iY, 1));

  // Level of a sample: floor(scale * percent / 100), the product in 32 bits, the division
  // in double precision.
  const std::int16_t scale = Sub16(iHeight, 2);
  const auto level = [&](int k) {
    const std::int32_t product = numeric::Mul32(scale, CPUHistory[static_cast<std::size_t>(k)]);
    return numeric::FloorToInt16(static_cast<double>(product) / 100.0);
  };

  const bool filled = iFillGraph == 1;
  std::int16_t previousRow = Sub16(bottom, level(0));
  for (int k = 1; k < kHistorySize; ++k) {
    const std::int16_t column = Add16(iX, k);
    const std::int16_t row = Sub16(bottom, level(k));
    DrawLine(buffer, Sub16(column, 1), previousRow, column, row);
    if (filled) DrawLine(buffer, column, row, column, bottom);
    previousRow = row;
  }

  // The first and last segments and the last fill line can light the bottom corners.
  buffer.Set(iX, bottom, false);
  buffer.Set(right, bottom, false);
}

}  // namespace lumeroth
