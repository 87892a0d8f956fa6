// The pixels of a line from (iX1, iY1) to (iX2, iY2), in the order DrawLine lights them.
// A template so that DrawLine stays allocation-free and tests can watch the order.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/numeric.h"

namespace lumeroth {

// Calls visit(x, y) for every pixel of the line; nothing for a single point. Raises overflow
// (6) when dx, dy or a coordinate leaves the 16-bit range; whatever visit raises passes on.
template <typename Visit>
void StepLine(std::int16_t iX1, std::int16_t iY1, std::int16_t iX2, std::int16_t iY2,
              Visit&& visit) {
  const std::int16_t dx = numeric::Sub16(iX2, iX1);
  const std::int16_t dy = numeric::Sub16(iY2, iY1);
  // No division for a vertical line: it takes the slope 0 like a horizontal one.
  const double slope = dx == 0 ? 0.0 : static_cast<double>(dy) / static_cast<double>(dx);

  if (slope == 0.0) {
    if (iX1 != iX2) {
      const std::int16_t from = iX1 < iX2 ? iX1 : iX2;
      const std::int16_t to = iX1 < iX2 ? iX2 : iX1;
      for (int x = from; x <= to; ++x) visit(static_cast<std::int16_t>(x), iY1);
    } else if (iY1 != iY2) {
      const std::int16_t from = iY1 < iY2 ? iY1 : iY2;
      const std::int16_t to = iY1 < iY2 ? iY2 : iY1;
      for (int y = from; y <= to; ++y) visit(iX1, static_cast<std::int16_t>(y));
    }
    return;
  }

  // Step along the longer axis from the first end point; the other coordinate is rounded
  // half-even, so a line and its reverse can differ where the rounding meets a tie.
  if (std::abs(int{dx}) >= std::abs(int{dy})) {
    const int direction = dx > 0 ? 1 : -1;
    for (int i = 0;; i += direction) {
      visit(numeric::Add16(iX1, i),
            numeric::Add16(iY1, numeric::RoundToInt16(static_cast<double>(i) * slope)));
      if (i == dx) break;
    }
  } else {
    const double reciprocal = 1.0 / slope;
    const int direction = dy > 0 ? 1 : -1;
    for (int i = 0;; i += direction) {
      visit(numeric::Add16(iX1, numeric::RoundToInt16(static_cast<double>(i) * reciprocal)),
            numeric::Add16(iY1, i));
      if (i == dy) break;
    }
  }
}

}  // namespace lumeroth
