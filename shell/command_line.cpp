/*
 * Turns the argument list into one CommandLine, which holds either options to run with or a text
 * to print, and then turns that into an exit status. Arguments are read left to right into a
 * single result: a bad one, --help or --version returns at once, while --list-ports only sets the
 * action and reading goes on. The --miswire rule waits until everything has been read. Parsing
 * prints nothing itself; AnswerWithoutRunning later picks the stream and status from the action.
 */
#include "shell/command_line.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace lumeroth {

namespace {

std::string Usage(std::string_view program, std::string_view notes, const PortHelp& port) {
  // Continuation lines start under the first bracket: 7 characters of "usage: ", the program name
  // and one space. For "lumeroth-console", 16 characters long, that makes 24 spaces.
  const std::string indent(program.size() + 8, ' ');
  std::string text = "usage: ";
  text.append(program);
  text.append(" [--port auto|virtual|hardware] [--address ADDR]\n");
  text.append(indent);
  text.append("[--ticks N] [--trace FILE] [--pbm FILE] [--png FILE]\n");
  text.append(indent);
  text.append("[--refresh MS] [--graph filled|line] [--cpu-icon on|off]\n");
  text.append(indent);
  text.append("[--brightness LEVEL] [--miswire FAULT]... [--list-ports]\n");
  text.append(indent);
  text.append("[--help] [--version]\n");
  text.append(
      "\n"
      "With no options, the monitor runs on the display module at the parallel port 0x378,\n");
  text.append(port.withNoOptions);
  text.append(
      "\n"
      "\n"
      "  --port auto      ");
  text.append(port.portAuto);
  text.append(
      "\n"
      "  --port virtual   always the virtual display: the module in software\n"
      "  --port hardware  always the parallel port; when it cannot be reached at start-up,\n"
      "                   the program says why and exits with status 1\n"
      "  --address ADDR   the port's base address, hex (0xD010) or decimal (888);\n"
      "                   0x378 by default\n"
      "  --list-ports     ");
  text.append(port.listPorts);
  text.append(
      "\n"
      "  --ticks N        close after N refresh ticks, as Exit does\n"
      "  --trace FILE     write every port write to FILE, one line each (\"0x37A 0x0005\")\n"
      "  --pbm FILE       after every tick, write what the virtual display shows (text PBM)\n"
      "  --png FILE       the same as a PNG picture\n"
      "  --refresh MS     start with a refresh time of MS milliseconds (1000)\n"
      "  --graph filled|line   start with the graph filled or as a line (filled)\n"
      "  --cpu-icon on|off     start with the tray icon following the CPU load or not (on)\n"
      "  --brightness LEVEL    the module's brightness, 0 (dimmest) to 15 (the default)\n"
      "  --miswire FAULT  the virtual display behind a faulty cable: D3=0 (a line stuck low),\n"
      "                   pulse=1 (stuck high), D1:D2 or pulse:select (two lines swapped);\n"
      "                   lines D0 to D7, pulse, select, C0, C1; repeat for more faults\n"
      "  --help           show this and exit\n"
      "  --version        show the version and exit\n"
      "\n"
      "Exit status: 0 when closed normally, 1 when an output or start-up failed, 2 for a bad\n"
      "command line, 3 when another instance is already running.\n");
  if (!notes.empty()) {
    text.append("\n");
    text.append(notes);
    if (notes.back() != '\n') text.append("\n");
  }
  return text;
}

// Starts from a fresh CommandLine, so options already read are dropped and the caller gets only
// the action and its text.
CommandLine Error(std::string_view program, std::string_view what) {
  CommandLine result;
  result.action = CommandLine::Action::kError;
  result.text.append(program);
  result.text.append(": ");
  result.text.append(what);
  result.text.append("\nTry '");
  result.text.append(program);
  result.text.append(" --help' for more information.\n");
  return result;
}

std::string Quoted(std::string_view value) {
  std::string text = "'";
  text.append(value);
  text.append("'");
  return text;
}

// The whole text must be one decimal number within the limits, both included. "12x" fails because
// parsing stops before the end, a number too big for 64 bits fails through the error code, and
// "+5" fails because from_chars takes no plus sign. "-5" does parse and is then left to the lower
// limit.
std::optional<std::int64_t> NumberIn(std::string_view text, std::int64_t lowest,
                                     std::int64_t highest) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// "0x378", "0X278" or "888"; nothing else (no sign, no octal, no trailing text).
std::optional<std::int32_t> PortAddress(std::string_view text) {
  int base = 10;
  // from_chars accepts no 0x prefix even in base 16, so it is cut off first: "0x378" becomes "378"
  // and gives 888. A bare "0x" is too short for this branch, stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // The sign is tested after the prefix is gone, so "0x-5" is refused as well as "-5". The empty
  // test has to come before text[0] is read.
  if (text.empty() || text[0] == '-' || text[0] == '+' || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  if (value < 1 || value > kHighestPortAddress) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Only chooses the wording of the --ticks error: "-5" and "0" are told they are not positive, "5x"
// that it is not a number.
bool LooksNumeric(std::string_view text) {
  return !text.empty() && text.find_first_not_of("+-0123456789") == std::string_view::npos;
}

// "on"/"off" style choices: the check state of `first` is 1, of `second` 0.
std::optional<std::int16_t> CheckState(std::string_view text, std::string_view first,
                                       std::string_view second) {
  if (text == first) return std::int16_t{1};
  if (text == second) return std::int16_t{0};
  return std::nullopt;
}

}  // namespace

OptionArgument SplitAttachedValue(std::string_view argument) {
  // The split is at the first equals sign, so "--trace=a=b" gives the value "a=b". "--trace="
  // gives an empty value, which is not the same as no value: the parser then does not take the
  // next argument.
  const std::size_t equals = argument.find('=');
  if (!argument.starts_with("--") || equals == std::string_view::npos) return {argument, {}};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

CommandLine ParseCommandLine(std::string_view program, std::string_view version,
                             std::string_view notes, const std::vector<std::string_view>& args,
                             const PortHelp& portHelp) {
  CommandLine result;
  RunOptions& options = result.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto [name, value] = SplitAttachedValue(args[i]);

    if (name == "--help" || name == "-h" || name == "--version" || name == "--list-ports") {
      // Tests for the presence of a value, not its content, so "--help=" is refused too.
      if (value) return Error(program, std::string(name) + " takes no value");
      if (name == "--list-ports") {
        // The rest of the line still counts: a bad option is an error, and --help wins.
        result.action = CommandLine::Action::kListPorts;
        continue;
      }
      if (name == "--version") {
        result.action = CommandLine::Action::kVersion;
        result.text = std::string(program) + " " + std::string(version) + "\n";
      } else {
        result.action = CommandLine::Action::kHelp;
        result.text = Usage(program, notes, portHelp);
      }
      // Whatever follows --help or --version is not looked at, but an error earlier on the line
      // has already returned.
      return result;
    }

    const bool takesValue = name == "--port" || name == "--address" || name == "--ticks" ||
                            name == "--trace" || name == "--pbm" || name == "--png" ||
                            name == "--refresh" || name == "--graph" || name == "--cpu-icon" ||
                            name == "--brightness" || name == "--miswire";
    // Unknown names are refused before a value is fetched, so the message names the stray argument
    // and not the one after it.
    if (!takesValue) {
      if (name.starts_with("-")) return Error(program, "unknown option " + Quoted(name));
      return Error(program, "unexpected argument " + Quoted(name));
    }
    if (!value) {
      if (i + 1 >= args.size()) return Error(program, std::string(name) + " needs a value");
      // The next argument is taken as it stands, even with a leading dash, so "--ticks -5" reaches
      // the range check. Advancing i keeps the loop from reading it again as an option.
      value = args[++i];
    }

    if (name == "--port") {
      if (*value == "auto") {
        options.port = PortChoice::kAuto;
      } else if (*value == "virtual") {
        options.port = PortChoice::kVirtual;
      } else if (*value == "hardware") {
        options.port = PortChoice::kHardware;
      } else {
        return Error(program, "--port: " + Quoted(*value) + " is not auto, virtual or hardware");
      }
    } else if (name == "--address") {
      const std::optional<std::int32_t> address = PortAddress(*value);
      if (!address) {
        return Error(program, "--address: " + Quoted(*value) +
                                  " is not a port address (0x1 to 0xFFFC, hex with 0x or "
                                  "decimal)");
      }
      options.address = *address;
    } else if (name == "--ticks") {
      // Starts at 1 because 0 in options.ticks means running until closed.
      const std::optional<std::int64_t> ticks = NumberIn(*value, 1, INT64_MAX);
      if (!ticks) {
        return Error(program,
                     "--ticks: " + Quoted(*value) +
                         (LooksNumeric(*value) ? " is not a positive number" : " is not a number"));
      }
      options.ticks = *ticks;
    } else if (name == "--refresh" || name == "--brightness") {
      const bool refresh = name == "--refresh";
      // The limits are applied while the number is still 64 bits wide, before the narrowing casts
      // below.
      const std::optional<std::int64_t> number =
          refresh ? NumberIn(*value, 1, INT32_MAX) : NumberIn(*value, 0, kFullBrightness);
      if (!number) {
        return Error(program, std::string(name) + ": " + Quoted(*value) +
                                  (refresh ? " is not a number of milliseconds from 1 to 2147483647"
                                           : " is not a level from 0 to 15"));
      }
      if (refresh) {
        options.start.refreshTime = static_cast<std::int32_t>(*number);
      } else {
        options.start.brightness = static_cast<std::int16_t>(*number);
      }
    } else if (name == "--graph" || name == "--cpu-icon") {
      const bool graph = name == "--graph";
      const std::optional<std::int16_t> state =
          graph ? CheckState(*value, "filled", "line") : CheckState(*value, "on", "off");
      if (!state) {
        return Error(program, std::string(name) + ": " + Quoted(*value) +
                                  (graph ? " is not filled or line" : " is not on or off"));
      }
      (graph ? options.start.fillGraph : options.start.enableCPUIcon) = *state;
    } else if (name == "--miswire") {
      std::string problem;
      // On failure the parser's own explanation in `problem` becomes the error text.
      const std::optional<CableFault> fault = ParseCableFault(*value, problem);
      if (!fault) return Error(program, "--miswire: " + problem);
      // Faults add up in the order given, whereas a repeat of another option replaces its earlier
      // value.
      options.miswire.push_back(*fault);
    } else {
      // Reached by --trace, --pbm and --png. An empty name is refused because an empty string is
      // also what these fields hold when the option was not given. A new name added to takesValue
      // needs a branch of its own above, or its value would land in options.png.
      if (value->empty()) return Error(program, std::string(name) + ": the file name is empty");
      std::string& target = name == "--trace" ? options.trace
                            : name == "--pbm" ? options.pbm
                                              : options.png;
      target = *value;
    }
  }
  // Checked after the loop so that the order of --miswire and --port does not matter. With faults
  // given, auto becomes virtual and hardware is an error.
  if (!options.miswire.empty()) {
    if (options.port == PortChoice::kHardware) {
      return Error(program, "--miswire is for the virtual display, not --port hardware");
    }
    options.port = PortChoice::kVirtual;
  }
  return result;
}

// Skips argv[0]. The views point into argv's strings, which must outlive them.
std::vector<std::string_view> Arguments(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

void SayOnStandardStreams(std::string_view text, bool error) {
  // Written by length, since a view need not end in a null character.
  std::fwrite(text.data(), 1, text.size(), error ? stderr : stdout);
}

std::optional<int> AnswerWithoutRunning(const CommandLine& line,
                                        const std::function<std::string()>& listPorts,
                                        const SayText& say) {
  switch (line.action) {
    case CommandLine::Action::kRun:
      // No value, as distinct from status 0, tells the caller to go on and run.
      return std::nullopt;
    case CommandLine::Action::kListPorts:
      // The ports are listed only for this action; the other actions never call listPorts.
      say(listPorts(), false);
      return kExitOk;
    case CommandLine::Action::kError:
      say(line.text, true);
      return kExitUsage;
    case CommandLine::Action::kHelp:
    case CommandLine::Action::kVersion:
      break;
  }
  say(line.text, false);
  return kExitOk;
}

}  // namespace lumeroth
