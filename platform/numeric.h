// The numeric rules every module shares: rounding to nearest with ties to even, floor, and
// 16-bit / 32-bit signed arithmetic that raises an overflow failure (6) instead of wrapping.
// Use these instead of casts wherever a value is narrowed to one of those widths. They run
// for every pixel drawn, so they are inline and only the failure itself is out of line.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/failure.h"

namespace lumeroth::numeric {
namespace detail {

template <typename Int>
inline Int Narrow(std::int64_t value) {
  if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
    RaiseOverflow();
  }
  return static_cast<Int>(value);
}

// `whole` is already an integer value; anything outside the target (or NaN) overflows.
template <typename Int>
inline Int NarrowWhole(double whole) {
  if (!(whole >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        whole <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    RaiseOverflow();
  }
  return static_cast<Int>(whole);
}

}  // namespace detail

// Nearest integer, an exact half to the even neighbour: 0.5 -> 0, 1.5 -> 2, -1.5 -> -2.
// Worked out explicitly rather than through the floating-point rounding mode, which
// anything else in the process could have changed.
inline double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// Narrowing with overflow detection.
inline std::int16_t ToInt16(std::int64_t value) {
  return detail::Narrow<std::int16_t>(value);
}
inline std::int32_t ToInt32(std::int64_t value) {
  return detail::Narrow<std::int32_t>(value);
}

// Rounded (ties to even) or floored, then narrowed; NaN and infinities are overflows too.
inline std::int16_t RoundToInt16(double value) {
  return detail::NarrowWhole<std::int16_t>(RoundHalfEven(value));
}
inline std::int32_t RoundToInt32(double value) {
  return detail::NarrowWhole<std::int32_t>(RoundHalfEven(value));
}
inline std::int16_t FloorToInt16(double value) {
  return detail::NarrowWhole<std::int16_t>(std::floor(value));
}
inline std::int32_t FloorToInt32(double value) {
  return detail::NarrowWhole<std::int32_t>(std::floor(value));
}

// Checked arithmetic in the given width. The 32-bit forms take operands that are themselves
// 32-bit (or narrower) values, so the 64-bit intermediate cannot wrap.
inline std::int16_t Add16(std::int32_t a, std::int32_t b) {
  return ToInt16(std::int64_t{a} + std::int64_t{b});
}
inline std::int16_t Sub16(std::int32_t a, std::int32_t b) {
  return ToInt16(std::int64_t{a} - std::int64_t{b});
}
inline std::int16_t Mul16(std::int32_t a, std::int32_t b) {
  return ToInt16(std::int64_t{a} * std::int64_t{b});
}
inline std::int32_t Add32(std::int32_t a, std::int32_t b) {
  return ToInt32(std::int64_t{a} + std::int64_t{b});
}
inline std::int32_t Sub32(std::int32_t a, std::int32_t b) {
  return ToInt32(std::int64_t{a} - std::int64_t{b});
}
inline std::int32_t Mul32(std::int32_t a, std::int32_t b) {
  return ToInt32(std::int64_t{a} * std::int64_t{b});
}

}  // namespace lumeroth::numeric
