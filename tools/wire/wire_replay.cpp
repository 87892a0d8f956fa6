/*
 * Parses a port trace into writes and broken lines, replays the writes on a virtual display and
 * words the outcome as text. ReadTrace keeps the two lists apart, each entry with its line number,
 * and Replay merges them again by that number so that a broken line takes effect at its place in
 * the file. Each write goes first to the optional real port and then to the decoder, whose state
 * before and after the write shows new violations and completed frames. ReplaySummary only formats
 * the result.
 */
#include "tools/wire/wire_replay.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>

#include "virtual_display/miswired_port.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::wire {
namespace {

constexpr std::int32_t kDefaultBase = 0x378;
// Bit 8 of a latched entry marks data and the low eight bits are the byte: 0x140 reads as 0x40
// taken as data, 0x040 as the same byte taken as a command.
constexpr std::uint16_t kDataFlag = 0x100;
constexpr int kLastColumn = PixelBuffer::kWidth - 1;
constexpr int kLastPage = PixelBuffer::kHeight / 8 - 1;

// `digits` is a minimum width, padded with zeros: 5 with two digits gives 0x05, while a longer
// value is not cut. The longest result, 0x and 16 digits, fits the array.
std::string Hex(std::uint64_t value, int digits) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "0x%0*llX", digits,
                static_cast<unsigned long long>(value));
  return text.data();
}

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text);
  quoted.append("'");
  return quoted;
}

// A 0x-prefixed hexadecimal or decimal number; nothing for anything else or past `largest`.
std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t largest) {
  int radix = 10;
  // A bare "0x" is too short to count as a prefix, so it is parsed as decimal, stops at the x and
  // is rejected below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, radix);
  // Checking `stop` rejects trailing characters, so "12ab" is not read as 12.
  if (error != std::errc() || stop != end || value > largest) return std::nullopt;
  return value;
}

// The words are views into the caller's text and are valid only as long as it is.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    // For the last word the search gives npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

ModuleState StateOf(const VirtualDisplay& module) {
  ModuleState state;
  state.on = module.On();
  state.brightness = module.Brightness();
  state.x = module.XPosition();
  state.y = module.YPosition();
  state.litDots = static_cast<int>(
      std::count(module.Picture().Pixels().begin(), module.Picture().Pixels().end(), 1));
  return state;
}

std::string Describe(const ModuleState& state) {
  std::string text = state.on ? "on" : "off";
  text.append(", brightness " + std::to_string(state.brightness) + ", " +
              std::to_string(state.litDots) + " dots lit, write position ");
  // A negative position means that it has not been set.
  text.append(state.x < 0 ? std::string("X unset") : "X " + std::to_string(state.x));
  text.append(state.y < 0 ? std::string(", Y unset") : ", Y " + std::to_string(state.y));
  return text;
}

// What the module took from one write, from the bytes it latched.
std::string Effect(const std::vector<std::uint16_t>& latched) {
  if (latched.empty()) return "the module takes nothing from this write";
  std::string text = "the module takes ";
  for (std::size_t i = 0; i < latched.size(); ++i) {
    if (i > 0) text.append(" and ");
    const bool data = (latched[i] & kDataFlag) != 0;
    text.append(Hex(latched[i] & 0xFF, 2) + (data ? " as a data byte" : " as a command byte"));
  }
  return text;
}

}  // namespace

Trace ReadTrace(std::istream& in) {
  Trace trace;
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the numbers match the lines of the
    // file.
    ++number;
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    text = text.substr(0, text.find('#'));
    const std::vector<std::string_view> words = Words(text);
    if (words.empty()) continue;
    std::string problem;
    const std::optional<std::uint64_t> port = Number(words[0], 0xFFFFFFFF);
    const std::optional<std::uint64_t> value =
        words.size() > 1 ? Number(words[1], 0xFFFF) : std::nullopt;
    // The checks run from left to right and only the first problem is reported. The missing value
    // must be tested before the unreadable one, because `value` is empty in both cases and
    // words[1] exists only in the second.
    if (!port) {
      problem = Quoted(words[0]) +
                " is not a port address (0x-prefixed hexadecimal or decimal, up to 32 bits)";
    } else if (words.size() < 2) {
      problem = "the port " + Quoted(words[0]) + " has no value after it";
    } else if (!value) {
      problem = Quoted(words[1]) +
                " is not a 16-bit value (0x-prefixed hexadecimal or decimal, up to 0xFFFF)";
    } else if (words.size() > 2) {
      problem = Quoted(words[2]) + " follows the port and the value";
    }
    if (!problem.empty()) {
      trace.broken.push_back({number, problem});
      continue;
    }
    // A port past 0x7FFFFFFF is a negative one, as the trace writes those.
    trace.writes.push_back({number, static_cast<std::int32_t>(static_cast<std::uint32_t>(*port)),
                            static_cast<std::uint16_t>(*value)});
  }
  return trace;
}

// The set is sorted, so the lowest matching port wins: writes to 0x37A and 0x378 give 0x378. The
// 64-bit elements keep port + 2 from overflowing at the largest 32-bit port.
std::int32_t TraceBase(const Trace& trace) {
  std::set<std::int64_t> ports;
  for (const TraceWrite& write : trace.writes) ports.insert(write.port);
  for (const std::int64_t port : ports) {
    if (ports.contains(port + 2)) return static_cast<std::int32_t>(port);
  }
  return kDefaultBase;
}

ReplayResult Replay(const Trace& trace, const ReplayOptions& options) {
  ReplayResult result;
  result.base = TraceBase(trace);
  VirtualDisplay module(result.base);
  MiswiredPort cable(module, options.miswire, result.base);
  // Both routes end in the same module, so its state can be read directly whether or not a cable
  // fault is simulated.
  PortIO& decoder = options.miswire.empty() ? static_cast<PortIO&>(module) : cable;

  std::size_t nextBroken = 0;
  // Takes over the broken lines that come before `line` and returns true if the replay must stop
  // there. nextBroken only moves forward, which relies on both lists being in file order.
  const auto brokenBefore = [&](std::size_t line) {
    while (nextBroken < trace.broken.size() && trace.broken[nextBroken].line < line) {
      result.broken.push_back(trace.broken[nextBroken++]);
      if (!options.pastBrokenLines) {
        result.stopped = true;
        return true;
      }
    }
    return false;
  };

  const auto addFrame = [&](std::size_t line) {
    ReplayFrame frame{line, StateOf(module), module.Picture()};
    // Called before the frame is stored, so the size of the list is this frame's index, starting
    // at 0.
    if (options.onFrame) options.onFrame(result.frames.size(), frame);
    result.frames.push_back(frame);
  };

  for (const TraceWrite& write : trace.writes) {
    // Tested before the write goes anywhere, so nothing after a stopping line reaches the port or
    // the decoder.
    if (brokenBefore(write.line)) break;
    if (options.sendTo != nullptr) {
      // Keeps the register's offset from the base: with base 0x378 and sendBase 0x3BC, a write to
      // 0x37A goes to 0x3BE. The 64-bit sum avoids overflow on the way.
      const std::int64_t moved =
          std::int64_t{write.port} - result.base + std::int64_t{options.sendBase};
      options.sendTo->DlPortWritePortUshort(static_cast<std::int32_t>(moved), write.value);
    }
    const std::size_t violationsBefore = module.ViolationCount();
    const int xBefore = module.XPosition();
    decoder.DlPortWritePortUshort(write.port, write.value);
    ++result.writes;
    // The decoder words the first ones; the rest are counted.
    for (std::size_t i = violationsBefore; i < module.Violations().size(); ++i) {
      result.violations.push_back({write.line, module.Violations()[i], Effect(module.Bytes())});
    }
    // Cleared after the violations are recorded, so that Effect describes the bytes of a single
    // write.
    module.ClearBytes();
    // Comparing X before and after catches the step past the last column once; later writes that
    // leave X there do not add the frame again.
    if (xBefore == kLastColumn && module.XPosition() == kLastColumn + 1 &&
        module.YPosition() == kLastPage) {
      addFrame(write.line);
    }
  }
  // The largest line number picks up the broken lines after the last write, or all of them if the
  // trace has no writes.
  if (!result.stopped) brokenBefore(static_cast<std::size_t>(-1));
  const PixelBuffer lastSent = result.frames.empty() ? PixelBuffer{} : result.frames.back().picture;
  if (!(module.Picture() == lastSent)) addFrame(0);
  result.violationCount = module.ViolationCount();
  result.end = StateOf(module);
  return result;
}

std::string ReplaySummary(const std::string& traceName, const ReplayResult& result,
                          const std::vector<std::string>& pictures) {
  std::string text = traceName + ": " + std::to_string(result.writes) + " writes (data register " +
                     Hex(static_cast<std::uint32_t>(result.base), 3) + "), " +
                     std::to_string(result.frames.size()) +
                     (result.frames.size() == 1 ? " frame, " : " frames, ");
  text.append(result.violationCount == 0
                  ? std::string("no protocol violation")
                  : std::to_string(result.violationCount) + (result.violationCount == 1
                                                                 ? " protocol violation"
                                                                 : " protocol violations"));
  text.append("\n");
  for (std::size_t i = 0; i < result.frames.size(); ++i) {
    const ReplayFrame& frame = result.frames[i];
    text.append("frame " + std::to_string(i + 1) +
                (frame.line == 0 ? std::string(", left at the end")
                                 : ", line " + std::to_string(frame.line)) +
                ": " + Describe(frame.state));
    // `pictures` may be shorter than the frame list or hold empty names; those frames get no
    // arrow.
    if (i < pictures.size() && !pictures[i].empty()) text.append(" -> " + pictures[i]);
    text.append("\n");
  }
  for (const ReplayViolation& violation : result.violations) {
    text.append("line " + std::to_string(violation.line) + ": " + violation.text + "; " +
                violation.effect + "\n");
  }
  if (result.violationCount > result.violations.size()) {
    text.append("(the first " + std::to_string(result.violations.size()) + " of " +
                std::to_string(result.violationCount) + " protocol violations are listed)\n");
  }
  for (const BrokenLine& broken : result.broken) {
    // Comparing addresses finds the last entry, which is the line that stopped the replay when
    // `stopped` is set; the others were skipped.
    text.append("line " + std::to_string(broken.line) + ": broken: " + broken.problem +
                (result.stopped && &broken == &result.broken.back()
                     ? "; nothing past it was decoded or sent (--past-broken-lines skips it)"
                     : "; skipped") +
                "\n");
  }
  text.append("end: " + Describe(result.end) + "\n");
  return text;
}

}  // namespace lumeroth::wire
