#include "monitor/number_format.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "platform/failure.h"

namespace lumeroth {

void ScreenText::Append(std::string_view text) {
  if (text.size() > kCapacity - size_) RaiseOverflow();
  for (char c : text) chars_[size_++] = c;
}

void ScreenText::Append(char c) {
  Append(std::string_view(&c, 1));
}

void ScreenText::AppendWhole(std::int64_t value) {
  std::array<char, 24> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc()) RaiseOverflow();
  Append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

void ScreenText::AppendTwoDigits(std::int64_t value) {
  if (value < 0) {
    Append('-');
    // -(INT64_MIN) does not exist; it has far more than two digits anyway.
    if (value == std::numeric_limits<std::int64_t>::min()) {
      Append(std::string_view("9223372036854775808"));
      return;
    }
    value = -value;
  }
  if (value < 10) Append('0');
  AppendWhole(value);
}

void ScreenText::AppendFixed2(double value) {
  // to_chars in fixed notation is correctly rounded from the exact binary value, so a value
  // lying exactly half-way in the third decimal (0.125, 0.375) goes to the even neighbour, and
  // a decimal such as 2.675, stored just below the half, goes down. The separator is always a
  // full stop, whatever the locale: the font has no comma and the screen is the same everywhere.
  std::array<char, kCapacity> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                          std::chars_format::fixed, 2);
  if (error != std::errc()) RaiseOverflow();
  Append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

}  // namespace lumeroth
