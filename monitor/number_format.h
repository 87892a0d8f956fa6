// The number formats of the monitor screen ("0", "00", "0.00"), written into a fixed buffer so
// that a refresh tick never touches the heap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumeroth {

// A line of screen text with room for the longest text the composer makes (a double of the
// largest magnitude in "0.00" plus its unit).
class ScreenText {
 public:
  static constexpr std::size_t kCapacity = 352;

  void Clear() { size_ = 0; }
  // Raise an overflow failure (6) rather than cut the text when the capacity would be passed.
  void Append(std::string_view text);
  void Append(char c);

  std::string_view View() const { return {chars_.data(), size_}; }

  // Pattern "0": the whole number in decimal, a minus sign if negative, no leading zeros.
  void AppendWhole(std::int64_t value);
  // Pattern "00": as "0", with a leading zero below 10 (5 -> "05", -5 -> "-05").
  void AppendTwoDigits(std::int64_t value);
  // Pattern "0.00": at least one digit before a full stop and exactly two after it, no
  // grouping (12.5 -> "12.50", 1234.5 -> "1234.50"). Not a number and the infinities come out
  // as "nan", "inf" and "-inf".
  void AppendFixed2(double value);

 private:
  std::array<char, kCapacity> chars_{};
  std::size_t size_ = 0;
};

}  // namespace lumeroth
