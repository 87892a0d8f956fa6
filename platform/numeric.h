// The numeric rules every module shares: rounding to nearest with ties to even, floor, and
// 16-bit / 32-bit signed arithmetic that raises an overflow failure (6) instead of wrapping.
// Use these instead of casts wherever a value is narrowed to one of those widths.
#pragma once

#include <cstdint>

namespace lumeroth::numeric {

// Nearest integer, an exact half to the even neighbour: 0.5 -> 0, 1.5 -> 2, -1.5 -> -2.
double RoundHalfEven(double value);

// Narrowing with overflow detection.
std::int16_t ToInt16(std::int64_t value);
std::int32_t ToInt32(std::int64_t value);

// Rounded (ties to even) or floored, then narrowed; NaN and infinities are overflows too.
std::int16_t RoundToInt16(double value);
std::int32_t RoundToInt32(double value);
std::int16_t FloorToInt16(double value);
std::int32_t FloorToInt32(double value);

// Checked arithmetic in the given width.
std::int16_t Add16(std::int32_t a, std::int32_t b);
std::int16_t Sub16(std::int32_t a, std::int32_t b);
std::int16_t Mul16(std::int32_t a, std::int32_t b);
std::int32_t Add32(std::int64_t a, std::int64_t b);
std::int32_t Sub32(std::int64_t a, std::int64_t b);
std::int32_t Mul32(std::int64_t a, std::int64_t b);

}  // namespace lumeroth::numeric
