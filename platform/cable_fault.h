// Faults of the cable between the parallel port and the display module, as a miswired or
// broken cable makes them: one line stuck low or high, or two lines swapped. A fault acts on
// the levels the module sees on its pins, which are the data register's bits and the logical
// control value (the written control value XOR 5).
//
// Lines: D0..D7 (data register bits 0..7); the control lines C0 and C1 (logical bits 0 and 1,
// which the module does not use), pulse (bit 2, the strobe) and select (bit 3, high for a data
// byte, low for a command byte). Written as "D3=0" (stuck low), "pulse=1" (stuck high) or
// "D1:D2" (swapped; both lines data lines or both control lines).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeroth {

struct CableLine {
  bool control = false;  // a control line, else a data line
  int bit = 0;           // 0..7 for a data line, 0..3 for a control line
  friend bool operator==(const CableLine&, const CableLine&) = default;
};

inline constexpr CableLine kPulseLine{true, 2};
inline constexpr CableLine kSelectLine{true, 3};

// Where the lines are written: the control register is the data register's address + 2, and
// the port drives the control lines with the written value XOR kInvertedControlBits.
namespace cable {
inline constexpr std::int32_t kControlRegisterOffset = 2;
inline constexpr std::uint8_t kInvertedControlBits = 0x05;
}  // namespace cable

// A control line's bit in the logical control value.
constexpr std::uint8_t ControlBit(CableLine line) {
  return static_cast<std::uint8_t>(1U << line.bit);
}

struct CableFault {
  enum class Kind { kStuckLow, kStuckHigh, kSwapped };
  Kind kind = Kind::kStuckLow;
  CableLine line;   // the stuck line, or the first of the swapped two
  CableLine other;  // the second swapped line
  friend bool operator==(const CableFault&, const CableFault&) = default;
};

// "D3", "C0", "pulse", "select".
std::string LineName(CableLine line);
// "D3=0", "pulse=1", "D1:D2", in the form ParseCableFault reads.
std::string FaultName(const CableFault& fault);

// Reads "LINE=0", "LINE=1" or "LINE:LINE" (line names in any case). On failure, nothing, and
// `problem` says what is wrong.
std::optional<CableFault> ParseCableFault(std::string_view text, std::string& problem);

// The levels the module sees when the port drives `levels` on the lines of one register
// (data bits, or the logical control value), through the faults of that register's lines in
// turn; faults of the other register's lines leave them alone.
std::uint8_t ApplyCableFaults(const std::vector<CableFault>& faults, bool control,
                              std::uint8_t levels);

// Every single fault the module can notice: each data line stuck low or high, each pair of
// data lines swapped, pulse and select each stuck low or high, and each swapped with another
// control line. (C0 and C1 stuck or swapped with each other change nothing the module reads.)
std::vector<CableFault> NoticeableSingleFaults();

}  // namespace lumeroth
