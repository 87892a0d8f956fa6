// Feeds the front ends' command-line parser arbitrary arguments (split at NUL bytes). Each
// answer must be whole: an error names the program and points to --help, help and version
// go to standard output, and the options of a run, written back out as a command line,
// parse to the same options again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "shell/command_line.h"

namespace {

using lumeroth::CommandLine;
using lumeroth::PortChoice;
using lumeroth::RunOptions;
using lumeroth::StartValues;

// The input bytes become a word list, Parse runs the parser on it, and the switch judges the
// answer by its action. Error, help and version are settled by their text alone and end there. The
// other two actions go on to range checks on the options, which are then rebuilt as two command
// lines: one gives each value as a word of its own, the other joins it to its option with an
// equals sign. Both go back through Parse, and Same compares the options that come out with the
// first ones.
constexpr std::string_view kProgram = "lumeroth-console";
// The checks further down spell the program name and version out as literals, so changing either
// constant means changing those strings too.
constexpr std::string_view kVersion = "1.0.0";
constexpr std::string_view kNotes = "Keys: q closes.";

// Names the fields one by one, so a field added to RunOptions must be added here, or the round
// trip will not notice when it is lost.
bool Same(const RunOptions& a, const RunOptions& b) {
  return a.port == b.port && a.address == b.address && a.ticks == b.ticks && a.trace == b.trace &&
         a.pbm == b.pbm && a.png == b.png && a.start == b.start;
}

CommandLine Parse(const std::vector<std::string>& words) {
  // The views borrow the characters of words, which the caller keeps alive through the call.
  const std::vector<std::string_view> args(words.begin(), words.end());
  return lumeroth::ParseCommandLine(kProgram, kVersion, kNotes, args);
}

// Looks for the value anywhere inside a word, so a.log is found in --trace=a.log as well as in a
// word of its own.
bool Contains(const std::vector<std::string>& words, std::string_view value) {
  for (const std::string& word : words) {
    if (word.find(value) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Starts with one empty word so that bytes before the first NUL have somewhere to go. Each NUL
  // opens another, so a, NUL, NUL, b gives three words with an empty one in the middle.
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  // Without this, empty input would be one empty argument instead of none.
  if (size == 0) words.clear();

  const CommandLine parsed = Parse(words);
  switch (parsed.action) {
    case CommandLine::Action::kError:
      FUZZ_CHECK(parsed.text.starts_with(std::string(kProgram) + ": "));
      FUZZ_CHECK(parsed.text.ends_with("Try 'lumeroth-console --help' for more information.\n"));
      return 0;
    case CommandLine::Action::kHelp:
      FUZZ_CHECK(parsed.text.starts_with("usage: lumeroth-console "));
      FUZZ_CHECK(parsed.text.ends_with(std::string(kNotes) + "\n"));
      return 0;
    case CommandLine::Action::kVersion:
      FUZZ_CHECK(parsed.text == "lumeroth-console 1.0.0\n");
      return 0;
    case CommandLine::Action::kListPorts:
    case CommandLine::Action::kRun:
      break;
  }

  const RunOptions& options = parsed.options;
  FUZZ_CHECK(options.ticks >= 0);
  FUZZ_CHECK(options.address >= 1 && options.address <= lumeroth::kHighestPortAddress);
  FUZZ_CHECK(parsed.text.empty());
  // A file name is one the user wrote.
  for (const std::string* name : {&options.trace, &options.pbm, &options.png}) {
    if (!name->empty()) FUZZ_CHECK(Contains(words, *name));
  }

  // Written back out, both ways of giving a value, the run is the same.
  const char* port = options.port == PortChoice::kVirtual    ? "virtual"
                     : options.port == PortChoice::kHardware ? "hardware"
                                                             : "auto";
  // The port is written even when it is auto, so each round trip has at least one option to parse.
  std::vector<std::string> separate = {"--port", port};
  std::vector<std::string> joined = {std::string("--port=") + port};
  // The default address is left out, so the parser has to supply it again by itself.
  if (options.address != lumeroth::kDefaultPortAddress) {
    separate.insert(separate.end(), {"--address", std::to_string(options.address)});
    joined.push_back("--address=" + std::to_string(options.address));
  }
  if (parsed.action == CommandLine::Action::kListPorts) {
    separate.push_back("--list-ports");
    joined.push_back("--list-ports");
  }
  // Zero is left out, which relies on the parser giving zero when the option is absent.
  if (options.ticks > 0) {
    separate.insert(separate.end(), {"--ticks", std::to_string(options.ticks)});
    joined.push_back("--ticks=" + std::to_string(options.ticks));
  }
  const StartValues& start = options.start;
  FUZZ_CHECK(start.refreshTime >= 1 && start.brightness >= 0 && start.brightness <= 15);
  const std::pair<const char*, std::string> values[] = {
      {"--refresh", std::to_string(start.refreshTime)},
      {"--brightness", std::to_string(start.brightness)},
      {"--graph", start.fillGraph == 1 ? "filled" : "line"},
      {"--cpu-icon", start.enableCPUIcon == 1 ? "on" : "off"}};
  for (const auto& [option, value] : values) {
    separate.insert(separate.end(), {option, value});
    joined.push_back(std::string(option) + "=" + value);
  }
  // The pointers lead into parsed, which outlives both rebuilt command lines.
  const std::pair<const char*, const std::string*> files[] = {
      {"--trace", &options.trace}, {"--pbm", &options.pbm}, {"--png", &options.png}};
  for (const auto& [option, name] : files) {
    if (name->empty()) continue;
    separate.insert(separate.end(), {option, *name});
    joined.push_back(std::string(option) + "=" + *name);
  }
  for (const auto& again : {Parse(separate), Parse(joined)}) {
    FUZZ_CHECK(again.action == parsed.action);
    FUZZ_CHECK(Same(again.options, options));
  }
  return 0;
}
