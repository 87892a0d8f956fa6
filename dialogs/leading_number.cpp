#include "dialogs/leading_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace lumeroth {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// The power of ten of the first non-zero digit of a mantissa: 0 for 5.1, 2 for 120, -3 for
// 0.004; 0 for a mantissa of zeros, which no exponent takes out of range.
std::int64_t LeadingPower(std::string_view whole, std::string_view fraction) {
  const std::size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) return static_cast<std::int64_t>(whole.size() - first) - 1;
  const std::size_t firstFraction = fraction.find_first_not_of('0');
  if (firstFraction == std::string_view::npos) return 0;
  return -static_cast<std::int64_t>(firstFraction) - 1;
}

// Digits as a number, held at a bound far beyond any double's exponent.
std::int64_t SaturatedValue(std::string_view digits) {
  constexpr std::int64_t kBound = 1'000'000;
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > kBound) return kBound;
  }
  return value;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;

  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t wholeStart = at;
  at = SkipDigits(text, at);
  const std::string_view whole = text.substr(wholeStart, at - wholeStart);
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fractionStart = ++at;
    at = SkipDigits(text, at);
    fraction = text.substr(fractionStart, at - fractionStart);
  }
  if (whole.empty() && fraction.empty()) return 0.0;

  bool exponentNegative = false;
  std::string_view exponent;
  if (at < text.size() &&
      (text[at] == 'e' || text[at] == 'E' || text[at] == 'd' || text[at] == 'D')) {
    std::size_t expAt = at + 1;
    if (expAt < text.size() && (text[expAt] == '+' || text[expAt] == '-')) {
      exponentNegative = text[expAt] == '-';
      ++expAt;
    }
    exponent = text.substr(expAt, SkipDigits(text, expAt) - expAt);
  }

  // The number in the form from_chars reads.
  std::string number;
  if (negative) number += '-';
  number.append(whole);
  if (!fraction.empty()) number.append(".").append(fraction);
  if (!exponent.empty()) number.append(exponentNegative ? "e-" : "e").append(exponent);

  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Out of range one way or the other: which way follows from where the first significant
    // digit lands once the exponent is applied.
    const std::int64_t power = SaturatedValue(exponent);
    const bool tiny = LeadingPower(whole, fraction) + (exponentNegative ? -power : power) < 0;
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  return value;
}

}  // namespace lumeroth
