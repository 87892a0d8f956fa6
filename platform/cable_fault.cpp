/*
 * Converts cable faults to and from their short text form, applies them to a byte of line levels,
 * and lists single faults for trying out. Parsing reports a problem as text and returns nothing,
 * so a caller gets a fault only when both lines and their combination are valid. Applying works on
 * one register at a time, passing the byte through the matching faults in list order, each seeing
 * the result of the one before.
 */
#include "platform/cable_fault.h"

#include <cctype>

namespace lumeroth {
namespace {

constexpr int kDataLines = 8;
constexpr int kControlLines = 4;

std::string Lower(std::string_view text) {
  std::string lower;
  for (const char c : text) {
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return lower;
}

std::optional<CableLine> ParseLine(std::string_view text) {
  const std::string name = Lower(text);
  if (name == "pulse") return kPulseLine;
  if (name == "select") return kSelectLine;
  // The digit test comes before the subtraction below, so bit is 0 to 9 there and the limit check
  // needs no lower bound.
  if (name.size() == 2 && (name[0] == 'd' || name[0] == 'c') && name[1] >= '0' && name[1] <= '9') {
    const bool control = name[0] == 'c';
    const int bit = name[1] - '0';
    // C2 and C3 are pulse and select under their own names.
    if (bit >= (control ? 2 : kDataLines)) return std::nullopt;
    return CableLine{control, bit};
  }
  return std::nullopt;
}

// What went wrong with `part`, quoted. Appended piece by piece: GCC 12 at -O3 takes a
// chain of string + for overlapping copies.
std::string Problem(std::string_view part, std::string_view what) {
  std::string text = "'";
  text.append(part);
  text.append("'");
  text.append(what);
  return text;
}

constexpr char kNotALine[] = " is not a line (D0 to D7, pulse, select, C0, C1)";

bool Level(std::uint8_t levels, int bit) {
  return ((levels >> bit) & 1) != 0;
}

std::uint8_t WithLevel(std::uint8_t levels, int bit, bool high) {
  const auto mask = static_cast<std::uint8_t>(1U << bit);
  // The operators widen to int, so the result is cast back to a byte. Levels 0x0C with bit 3 made
  // low give 0x0C & ~0x08 = 0x04.
  return static_cast<std::uint8_t>(high ? (levels | mask) : (levels & ~mask));
}

}  // namespace

std::string LineName(CableLine line) {
  // These two names must be settled first: the general form would give C2 and C3, which ParseLine
  // rejects, and FaultName's text could not be read back.
  if (line == kPulseLine) return "pulse";
  if (line == kSelectLine) return "select";
  std::string name(1, line.control ? 'C' : 'D');
  name.push_back(static_cast<char>('0' + line.bit));
  return name;
}

std::string FaultName(const CableFault& fault) {
  std::string name = LineName(fault.line);
  switch (fault.kind) {
    case CableFault::Kind::kStuckLow:
      name.append("=0");
      break;
    case CableFault::Kind::kStuckHigh:
      name.append("=1");
      break;
    case CableFault::Kind::kSwapped:
      name.append(":");
      name.append(LineName(fault.other));
      break;
  }
  return name;
}

std::optional<CableFault> ParseCableFault(std::string_view text, std::string& problem) {
  // The first separator decides the form. D1:D2=0 splits at the colon, and its second half D2=0 is
  // then refused as a line name.
  const std::string_view::size_type split = text.find_first_of("=:");
  if (split == std::string_view::npos) {
    problem = Problem(text, " is not LINE=0, LINE=1 or LINE:LINE");
    return std::nullopt;
  }
  const std::string_view first = text.substr(0, split);
  const std::string_view second = text.substr(split + 1);
  const std::optional<CableLine> line = ParseLine(first);
  if (!line) {
    problem = Problem(first, kNotALine);
    return std::nullopt;
  }
  CableFault fault;
  fault.line = *line;
  if (text[split] == '=') {
    if (second != "0" && second != "1") {
      problem = Problem(text, ": a line is stuck at 0 or 1");
      return std::nullopt;
    }
    fault.kind = second == "0" ? CableFault::Kind::kStuckLow : CableFault::Kind::kStuckHigh;
    return fault;
  }
  const std::optional<CableLine> other = ParseLine(second);
  if (!other) {
    problem = Problem(second, kNotALine);
    return std::nullopt;
  }
  // ApplyCableFaults picks the register by the first line alone and swaps two bits within one
  // byte, so a pair across registers could not be represented there.
  if (other->control != line->control) {
    problem = Problem(text, ": only two data lines or two control lines can be swapped");
    return std::nullopt;
  }
  if (*other == *line) {
    problem = Problem(text, ": a line cannot be swapped with itself");
    return std::nullopt;
  }
  fault.kind = CableFault::Kind::kSwapped;
  fault.other = *other;
  return fault;
}

std::uint8_t ApplyCableFaults(const std::vector<CableFault>& faults, bool control,
                              std::uint8_t levels) {
  // Order matters when faults share a line. From 0x00, D0=1 followed by D0:D1 gives 0x01 and then
  // 0x02; the other way round, the swap changes nothing and the result is 0x01.
  for (const CableFault& fault : faults) {
    if (fault.line.control != control) continue;
    switch (fault.kind) {
      case CableFault::Kind::kStuckLow:
        levels = WithLevel(levels, fault.line.bit, false);
        break;
      case CableFault::Kind::kStuckHigh:
        levels = WithLevel(levels, fault.line.bit, true);
        break;
      case CableFault::Kind::kSwapped: {
        // Both levels are read before either is written, otherwise the second write would copy the
        // level just replaced. D0:D1 turns 0x01 into 0x02.
        const bool first = Level(levels, fault.line.bit);
        const bool second = Level(levels, fault.other.bit);
        levels = WithLevel(WithLevel(levels, fault.line.bit, second), fault.other.bit, first);
        break;
      }
    }
  }
  return levels;
}

// The list holds 53 faults: 16 stuck data lines, 28 data pairs, 4 stuck control lines and 5
// control swaps.
std::vector<CableFault> NoticeableSingleFaults() {
  using Kind = CableFault::Kind;
  std::vector<CableFault> faults;
  for (int bit = 0; bit < kDataLines; ++bit) {
    // The second line stays at its default, as ParseCableFault leaves it for a stuck line, so the
    // two compare equal.
    faults.push_back({Kind::kStuckLow, {false, bit}, {}});
    faults.push_back({Kind::kStuckHigh, {false, bit}, {}});
  }
  for (int first = 0; first < kDataLines; ++first) {
    // Starting past the first line gives each pair once and never a line with itself.
    for (int second = first + 1; second < kDataLines; ++second) {
      faults.push_back({Kind::kSwapped, {false, first}, {false, second}});
    }
  }
  for (const CableLine line : {kPulseLine, kSelectLine}) {
    faults.push_back({Kind::kStuckLow, line, {}});
    faults.push_back({Kind::kStuckHigh, line, {}});
  }
  faults.push_back({Kind::kSwapped, kPulseLine, kSelectLine});
  for (const CableLine line : {kPulseLine, kSelectLine}) {
    // Stops after C0 and C1, since the pulse and select pair was added above.
    for (int bit = 0; bit < kControlLines - 2; ++bit) {
      faults.push_back({Kind::kSwapped, line, {true, bit}});
    }
  }
  return faults;
}

}  // namespace lumeroth
