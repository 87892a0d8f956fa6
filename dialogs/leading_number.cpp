#include "dialogs/leading_number.h"

#include <charconv>
#include <cmath>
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

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;

  // Gather the number's characters in a form from_chars reads: sign, mantissa, exponent.
  std::string number;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (text[at] == '-') number += '-';
    ++at;
  }
  const std::size_t intStart = at;
  at = SkipDigits(text, at);
  std::size_t mantissaDigits = at - intStart;
  number.append(text.substr(intStart, at - intStart));
  if (at < text.size() && text[at] == '.') {
    const std::size_t fracStart = ++at;
    at = SkipDigits(text, at);
    mantissaDigits += at - fracStart;
    number += '.';
    number.append(text.substr(fracStart, at - fracStart));
  }
  if (mantissaDigits == 0) return 0.0;
  if (at < text.size() &&
      (text[at] == 'e' || text[at] == 'E' || text[at] == 'd' || text[at] == 'D')) {
    std::size_t expAt = at + 1;
    std::string exponent = "e";
    if (expAt < text.size() && (text[expAt] == '+' || text[expAt] == '-')) {
      exponent += text[expAt];
      ++expAt;
    }
    const std::size_t expEnd = SkipDigits(text, expAt);
    if (expEnd > expAt) number += exponent.append(text.substr(expAt, expEnd - expAt));
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Either far too large or far too small a magnitude.
    const bool negative = number.front() == '-';
    const std::size_t ePos = number.find('e');
    const bool tiny = ePos != std::string::npos && number[ePos + 1] == '-';
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  return value;
}

}  // namespace lumeroth
