#include "platform/numeric.h"

#include <cmath>
#include <limits>

#include "platform/failure.h"

namespace lumeroth::numeric {
namespace {

template <typename Int>
Int Narrow(std::int64_t value) {
  if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
    RaiseOverflow();
  }
  return static_cast<Int>(value);
}

template <typename Int>
Int NarrowWhole(double whole) {
  // `whole` is already an integer value; anything outside the target (or NaN) overflows.
  if (!(whole >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        whole <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    RaiseOverflow();
  }
  return static_cast<Int>(whole);
}

}  // namespace

double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
  // someone changed it; compute it explicitly so nothing outside can.
  double floor = std::floor(value);
  double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::int16_t ToInt16(std::int64_t value) { return Narrow<std::int16_t>(value); }
std::int32_t ToInt32(std::int64_t value) { return Narrow<std::int32_t>(value); }

std::int16_t RoundToInt16(double value) { return NarrowWhole<std::int16_t>(RoundHalfEven(value)); }
std::int32_t RoundToInt32(double value) { return NarrowWhole<std::int32_t>(RoundHalfEven(value)); }
std::int16_t FloorToInt16(double value) { return NarrowWhole<std::int16_t>(std::floor(value)); }
std::int32_t FloorToInt32(double value) { return NarrowWhole<std::int32_t>(std::floor(value)); }

std::int16_t Add16(std::int32_t a, std::int32_t b) {
  return ToInt16(std::int64_t{a} + std::int64_t{b});
}
std::int16_t Sub16(std::int32_t a, std::int32_t b) {
  return ToInt16(std::int64_t{a} - std::int64_t{b});
}
std::int16_t Mul16(std::int32_t a, std::int32_t b) {
  return ToInt16(std::int64_t{a} * std::int64_t{b});
}

std::int32_t Add32(std::int64_t a, std::int64_t b) {
  // Operands come from 32-bit (or narrower) values, so the 64-bit sum cannot wrap.
  return ToInt32(a + b);
}
std::int32_t Sub32(std::int64_t a, std::int64_t b) { return ToInt32(a - b); }
std::int32_t Mul32(std::int64_t a, std::int64_t b) { return ToInt32(a * b); }

}  // namespace lumeroth::numeric
