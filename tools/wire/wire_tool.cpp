/*
 * Runs the `lumeroth-wire` command line: the subcommand picks the self-test, the line walk or the
 * replay of a recorded trace, and the result comes back as an exit status. Arguments are first
 * sorted into port options, which go to the monitor's parser, and the tool's own. The test and the
 * walk share one loop that sends a step, prints its caption and waits, through a chain of ports:
 * an optional trace in front of either the module or a virtual display behind a simulated cable.
 * The replay reads a whole trace, then decodes it and can forward the writes to the module.
 * Messages about problems go to stderr; captions and summaries go to stdout.
 */
#include "tools/wire/wire_tool.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cable_fault.h"
#include "platform/failure.h"
#include "platform/port_trace.h"
#include "shell/command_line.h"
#include "tools/wire/wire_replay.h"
#include "tools/wire/wire_self_test.h"
#include "virtual_display/miswired_port.h"
#include "virtual_display/png_picture.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::wire {
namespace {

constexpr char kProgram[] = "lumeroth-wire";
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: lumeroth-wire test [--port auto|virtual|hardware] [--address ADDR] [--trace FILE]\n"
    "                          [--miswire FAULT]... [--hold SECONDS] [--png-dir DIR]\n"
    "                          [--probe-swaps]\n"
    "       lumeroth-wire lines [--port ...] [--address ADDR] [--trace FILE] [--hold SECONDS]\n"
    "       lumeroth-wire replay TRACE [--png-dir DIR] [--to virtual|hardware] [--address ADDR]\n"
    "                          [--miswire FAULT]... [--past-broken-lines]\n"
    "       lumeroth-wire --help | --version\n"
    "\n"
    "test: a wiring self-test on the module. Each pattern is held until a key is pressed (or\n"
    "for SECONDS with --hold), with a caption saying what a correctly wired module shows and\n"
    "which cable fault gives each other picture. The module is switched off at the end.\n"
    "  --port, --address, --trace  as for the monitor (the module, or the virtual display)\n"
    "  --miswire FAULT  the virtual display behind a faulty cable: D3=0, pulse=1, D1:D2, ...\n"
    "  --hold SECONDS   hold each pattern this long instead of waiting for a key\n"
    "  --png-dir DIR    on the virtual display, each pattern's picture as DIR/pattern-NN.png\n"
    "  --probe-swaps    20 more patterns, one for each data swap that leaves the module dark:\n"
    "                   the patterns sent swapped, which a correct module gets as bytes\n"
    "                   outside the commands the programs send\n"
    "\n"
    "lines: for a module that lights nothing: each line of the cable held high alone in turn\n"
    "(D0 to D7, select, C0, C1, pulse), for a meter on the module's pins; then all low.\n"
    "\n"
    "replay: decodes a port trace (as --trace writes it, or by hand: PORT VALUE a line, hex\n"
    "with 0x or decimal, '#' starts a comment) as the module would, and says what it did:\n"
    "writes, frames, the module's state after each, every protocol violation with its line.\n"
    "  --png-dir DIR    each frame's picture as DIR/frame-NNN.png\n"
    "  --to virtual     decode only (the default)\n"
    "  --to hardware    also send every write to the module on the parallel port, at ADDR\n"
    "                   (--address; the trace's own address by default)\n"
    "  --miswire FAULT  decode as a module behind a faulty cable would\n"
    "  --past-broken-lines  skip a line that is not PORT VALUE instead of stopping there\n"
    "\n"
    "Exit status: 0 done, 1 a port, file or picture failed, the test was interrupted (the\n"
    "module is switched off first) or the replay stopped at a broken line, 2 a bad command\n"
    "line.\n";

// The precision in `%.*s` is needed because a string_view need not end in a null character.
void Say(std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", kProgram, static_cast<int>(text.size()), text.data());
}

// Returns the usage status itself, so a caller can reject its arguments with a single `return
// Usage(...)`.
int Usage(std::string_view what) {
  Say(what);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
  return kExitUsage;
}

// Writes `bytes` to `path` through a file beside it renamed over it, so a failure leaves any
// previous file whole. Empty, or what went wrong.
std::string WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary file sits in the same folder as the target, so the rename stays within one file
  // system; across two it would fail.
  const std::filesystem::path temporary = path.string() + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing comes before the check because the last buffered bytes are written only then, and a
    // full disk may show up only at that point. A failed open or write also leaves the stream in a
    // failed state, so this one test covers all three.
    out.close();
    if (!out) {
      // A second error code keeps a failed cleanup from throwing; the write failure is what gets
      // reported.
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return "cannot write '" + path.string() + "'";
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return "cannot write '" + path.string() + "': " + error.message();
  }
  return {};
}

// Pads with zeros to at least `digits`: ("pattern-", 3, 2) gives "pattern-03.png". A longer number
// is kept whole, so 1000 with three digits gives "frame-1000.png"; without the max, the negative
// count would turn into a huge size_t.
std::string Numbered(std::string_view stem, std::size_t number, int digits) {
  std::string text = std::to_string(number);
  text.insert(0, static_cast<std::size_t>(std::max(0, digits - static_cast<int>(text.size()))),
              '0');
  return std::string(stem) + text + ".png";
}

// A folder that already exists is no error, and missing parents are made too. Returns an empty
// string on success, as WriteWhole does.
std::string MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot make the folder '" + folder + "': " + error.message();
  return {};
}

// Waiting between patterns: for a key on a terminal, for a line (or the end) otherwise, or
// for a time (a key ends it early on a terminal); a termination signal ends the wait.
void Wait(WireSystem& system, std::optional<double> seconds) {
  // End of input counts as Enter, so a run with its input closed goes through the patterns without
  // stopping. Clearing the stream state lets the next wait try to read again.
  if (!system.Console() && !seconds) {
    std::string line;
    if (!std::getline(std::cin, line)) std::cin.clear();
    return;
  }
  // The steady clock keeps a change of the system time from stretching or cutting the hold.
  // Without `seconds` the deadline is computed but not consulted.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds.value_or(0)));
  while (!system.Interrupted()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (seconds && left.count() <= 0) return;
    // Waiting in slices of at most 100 ms lets the loop look for an interruption about ten times a
    // second. With 250 ms left, the slices are about 100, 100 and 50 ms.
    const int slice = seconds ? static_cast<int>(std::min<long long>(left.count(), 100)) : 100;
    if (system.Console()) {
      if (system.KeyWithin(slice)) return;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
  }
}

struct PortOptions {
  lumeroth::RunOptions run;
  bool given = false;
};

// --port, --address, --trace and --miswire mean what they mean to the monitor; they are read
// by its own parser, so the values and the messages are the same.
bool IsPortOption(std::string_view name) {
  return name == "--port" || name == "--address" || name == "--trace" || name == "--miswire";
}

// Accepts a number from 0 to 86400 that fills the whole text: "2.5" passes, while "2s" fails
// because parsing stops at the "s". Writing the lower bound as `!(value >= 0)` also rejects NaN,
// which `value < 0` would let through.
std::optional<double> Seconds(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !(value >= 0) || value > 86400) {
    return std::nullopt;
  }
  return value;
}

// The views point into the caller's argument text and copy nothing, so that text must outlive the
// Split. `port` holds names and values in turn, so its size is even; in `own`, a flag is paired
// with an empty value. Once `error` is set, the lists hold only what came before the bad argument.
struct Split {
  std::vector<std::string_view> port;  // for the monitor's parser: name, value, name, ...
  std::vector<std::pair<std::string_view, std::string_view>> own;
  std::vector<std::string_view> positional;
  std::string error;
};

// Sorts the arguments after the subcommand: the port options (with their values), this
// tool's own options (`valued` take a value, `flags` none) and the rest.
Split SplitArguments(const std::vector<std::string_view>& args,
                     const std::vector<std::string_view>& valued,
                     const std::vector<std::string_view>& flags) {
  Split split;
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto [name, value] = SplitAttachedValue(args[i]);
    const bool own = std::find(valued.begin(), valued.end(), name) != valued.end();
    const bool flag = std::find(flags.begin(), flags.end(), name) != flags.end();
    // Flags are settled before the code that fetches a value, so a flag can't swallow the argument
    // after it.
    if (flag) {
      if (value) {
        split.error = std::string(name) + " takes no value";
        return split;
      }
      split.own.emplace_back(name, "");
      continue;
    }
    if (!own && !IsPortOption(name)) {
      // A lone "-" is not an option and falls through to the positional arguments.
      if (name.starts_with("-") && name.size() > 1) {
        split.error = "unknown option '" + std::string(name) + "'";
        return split;
      }
      // The whole argument is kept rather than `name`, so a file name is not cut where an attached
      // value would begin.
      split.positional.push_back(args[i]);
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        split.error = std::string(name) + " needs a value";
        return split;
      }
      // The next argument is taken as the value even if it starts with "-", and advancing `i`
      // keeps it from being sorted a second time. "--hold 5" thus gives one entry in `own` and no
      // positional.
      value = args[++i];
    }
    if (own) {
      split.own.emplace_back(name, *value);
    } else {
      split.port.push_back(name);
      split.port.push_back(*value);
    }
  }
  return split;
}

// `status` is written only when parsing fails, so the caller's initial value stands on success.
// The parser's text goes out as it is, without the prefix Say would add.
std::optional<lumeroth::RunOptions> ParsePortOptions(const std::vector<std::string_view>& args,
                                                     int& status) {
  const lumeroth::CommandLine line = lumeroth::ParseCommandLine(kProgram, "", "", args);
  if (line.action == lumeroth::CommandLine::Action::kError) {
    std::fputs(line.text.c_str(), stderr);
    status = kExitUsage;
    return std::nullopt;
  }
  return line.options;
}

std::string Describe(const Failure& failure) {
  return std::to_string(failure.Number()) + " - " + failure.Description();
}

// The self-test, or (`walk`) the line walk.
int RunTest(const std::vector<std::string_view>& args, bool walk, WireSystem& system) {
  // The walk knows only --hold of these options, so --png-dir or --probe-swaps given to it is
  // reported as unknown.
  const Split split = SplitArguments(
      args,
      walk ? std::vector<std::string_view>{"--hold"}
           : std::vector<std::string_view>{"--hold", "--png-dir"},
      walk ? std::vector<std::string_view>{} : std::vector<std::string_view>{"--probe-swaps"});
  if (!split.error.empty()) return Usage(split.error);
  if (!split.positional.empty()) {
    return Usage("unexpected argument '" + std::string(split.positional.front()) + "'");
  }
  int status = kExitOk;
  const std::optional<lumeroth::RunOptions> options = ParsePortOptions(split.port, status);
  if (!options) return status;
  std::optional<double> hold;
  std::string pngDir;
  bool probes = false;
  // A repeated option overwrites the earlier one, so the last --hold or --png-dir counts.
  for (const auto& [name, value] : split.own) {
    if (name == "--probe-swaps") {
      probes = true;
    } else if (name == "--hold") {
      hold = Seconds(value);
      if (!hold) {
        return Usage("--hold: '" + std::string(value) +
                     "' is not a number of seconds (0 to 86400)");
      }
    } else if (value.empty()) {
      // An empty `pngDir` later means that no pictures are wanted, so an empty name has to be
      // refused here rather than silently turning them off.
      return Usage("--png-dir: the folder name is empty");
    } else {
      pngDir = value;
    }
  }

  const std::int32_t address = options->address;
  // The module is looked for only under the automatic choice; an explicit hardware choice skips
  // the search and relies on ModulePort below.
  bool hardware = options->port == lumeroth::PortChoice::kHardware ||
                  (options->port == lumeroth::PortChoice::kAuto && system.ModulePresent(address));
  if (hardware && options->port == lumeroth::PortChoice::kHardware && !pngDir.empty()) {
    return Usage("--png-dir is for the virtual display");
  }

  // The display, the cable and later the trace each serve the one declared after them. They must
  // stay in this order, so that destruction in reverse takes down the outer port before the one it
  // wraps.
  lumeroth::VirtualDisplay virtualDisplay(address);
  virtualDisplay.KeepBytes(false);
  lumeroth::MiswiredPort cable(virtualDisplay, options->miswire, address);
  PortIO* wire = &cable;
  if (hardware) {
    std::string message;
    PortIO* module = system.ModulePort(address, message);
    // A missing port ends the run only if hardware was asked for by name. Under the automatic
    // choice the test moves to the virtual display, and `hardware` must be cleared so that the
    // heading, the comparison and the pictures below follow.
    if (module == nullptr && options->port == lumeroth::PortChoice::kHardware) {
      Say("cannot use the parallel port: " + message);
      return kExitFailure;
    }
    if (module == nullptr) {
      Say("cannot use the parallel port: " + message + "; testing the virtual display instead");
      hardware = false;
    } else {
      // A usable port can still come with a message, which is shown without stopping the run.
      if (!message.empty()) Say(message);
      wire = module;
    }
  }
  // The trace wraps whichever port was chosen, so it must be made after that choice. It stands in
  // front of the simulated cable, so --miswire faults act on the writes after they have passed it.
  std::unique_ptr<lumeroth::PortTrace> trace;
  if (!options->trace.empty()) {
    try {
      trace = std::make_unique<lumeroth::PortTrace>(*wire, options->trace);
    } catch (const Failure& failure) {
      Say(Describe(failure));
      return kExitFailure;
    }
    wire = trace.get();
  }
  // Making the folder before the first pattern means a bad path ends the run before anything is
  // sent.
  if (!pngDir.empty()) {
    if (const std::string problem = MakeFolder(pngDir); !problem.empty()) {
      Say(problem);
      return kExitFailure;
    }
  }

  system.BeginWaiting();
  // The self-test uses its clock for a pause alone, so Sleep really waits while GetLocalTime just
  // returns an empty time.
  struct Pause : lumeroth::Clock {
    lumeroth::LocalTime GetLocalTime() override { return {}; }
    void Sleep(std::uint32_t milliseconds) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
  } pause;

  std::printf("The %s on %s at 0x%03X%s.\n", walk ? "line walk" : "wiring self-test",
              hardware ? "the module" : "the virtual display", static_cast<unsigned>(address),
              options->miswire.empty() ? "" : " behind the --miswire cable");
  std::printf(
      walk ? "Each line of the cable is held high alone in turn: check each pin of the module's\n"
             "connector against ground with a meter (or an LED and a resistor).\n\n"
           : "Note what the module shows for each pattern: the fault is the one that every\n"
             "picture that looks wrong names, and that no pattern which looked right names.\n"
             "If it lights nothing at all, run 'lumeroth-wire lines' with a meter.\n\n");
  const std::size_t steps = walk ? LineWalkSteps() : SelfTestPatterns(probes).size();
  // The expected views are worked out with no fault and the same `probes` value, so that entry i
  // belongs to pattern i. On hardware and in the walk the list stays empty, and the condition
  // around the comparison below keeps it from being indexed.
  const std::vector<ModuleView> correct =
      hardware || walk ? std::vector<ModuleView>{} : SimulateSelfTest({}, probes);
  try {
    for (std::size_t i = 0; i < steps && !system.Interrupted(); ++i) {
      if (walk) {
        SendLineWalkStep(i, *wire, address);
      } else {
        SendSelfTestPattern(i, *wire, address, pause, probes);
      }
      // Flushing before the wait puts this step's writes in the trace file while the person is
      // still looking at the module.
      if (trace) trace->Flush();
      std::fputs(walk ? LineWalkCaption(i).c_str() : Caption(i, probes).c_str(), stdout);
      if (!hardware && !walk) {
        const ModuleView view =
            Seen(virtualDisplay.On(), virtualDisplay.Brightness(), virtualDisplay.Picture());
        std::printf("  The virtual display shows %s.\n",
                    view == correct[i] ? "what it should" : DescribeView(view, correct[i]).c_str());
        if (!pngDir.empty()) {
          const std::filesystem::path path =
              std::filesystem::path(pngDir) / Numbered("pattern-", i + 1, 2);
          if (const std::string problem = WriteWhole(path, lumeroth::EncodePng(view.dots));
              !problem.empty()) {
            // A picture that can't be written changes the exit status but not the test: the
            // remaining patterns are still shown.
            Say(problem);
            status = kExitFailure;
          }
        }
      }
      // Nothing follows the last step, so it is not held and has no prompt.
      const bool last = i + 1 == steps;
      if (!last) {
        if (!hold) {
          std::printf(
              system.Console() ? "  Press a key for the next %s.\n" : "  Enter for the next %s.\n",
              walk ? "line" : "pattern");
        }
        // The caption and prompt have no effect if they stay in the buffer while Wait blocks,
        // which can happen when stdout is not a terminal.
        std::fflush(stdout);
        Wait(system, hold);
      }
      std::printf("\n");
    }
    // An interruption leaves the loop early, so the closing step may not have been sent. The walk
    // ends with every line low, hence its step `steps - 1`; the test sends the switch-off instead.
    // Both happen inside the try block, so a port failure here is reported like one in the loop.
    if (system.Interrupted()) {
      if (walk) {
        SendLineWalkStep(steps - 1, *wire, address);
      } else {
        SendSwitchOff(*wire, address);
      }
      if (trace) trace->Flush();
      Say(walk ? "interrupted; every line is low" : "interrupted; the module is switched off");
      return kExitFailure;
    }
  } catch (const Failure& failure) {
    Say(Describe(failure));
    return kExitFailure;
  }
  return status;
}

int RunReplay(const std::vector<std::string_view>& args, WireSystem& system) {
  const Split split = SplitArguments(args, {"--png-dir", "--to"}, {"--past-broken-lines"});
  if (!split.error.empty()) return Usage(split.error);
  if (split.positional.empty()) return Usage("replay needs a TRACE file");
  if (split.positional.size() > 1) {
    return Usage("unexpected argument '" + std::string(split.positional[1]) + "'");
  }
  // --trace and --port are the test's; the replay has --to.
  std::vector<std::string_view> portArgs;
  std::vector<CableFault> miswire;
  bool addressGiven = false;
  // Names and values alternate, hence the step of two. --miswire is parsed here and --port and
  // --trace are refused, which leaves --address as the one option handed to the monitor's parser.
  // Repeated --miswire options are collected in the order given.
  for (std::size_t i = 0; i + 1 < split.port.size(); i += 2) {
    const std::string_view name = split.port[i];
    const std::string_view value = split.port[i + 1];
    if (name == "--port" || name == "--trace") {
      return Usage(std::string(name) + " is for the test; replay sends with --to");
    }
    if (name == "--miswire") {
      std::string problem;
      const std::optional<CableFault> fault = lumeroth::ParseCableFault(value, problem);
      if (!fault) return Usage("--miswire: " + problem);
      miswire.push_back(*fault);
      continue;
    }
    addressGiven = true;
    portArgs.push_back(name);
    portArgs.push_back(value);
  }
  int status = kExitOk;
  // Without --address the argument list is empty and the parser's defaults come back;
  // `addressGiven` is what tells a default address from one that was typed.
  const std::optional<lumeroth::RunOptions> options = ParsePortOptions(portArgs, status);
  if (!options) return status;

  std::string pngDir;
  bool toHardware = false;
  bool pastBroken = false;
  for (const auto& [name, value] : split.own) {
    if (name == "--to") {
      if (value != "virtual" && value != "hardware") {
        return Usage("--to: '" + std::string(value) + "' is not virtual or hardware");
      }
      toHardware = value == "hardware";
    } else if (name == "--past-broken-lines") {
      pastBroken = true;
    } else if (value.empty()) {
      return Usage("--png-dir: the folder name is empty");
    } else {
      pngDir = value;
    }
  }
  // Checked once all options are read, so --address may come before or after --to hardware.
  if (addressGiven && !toHardware) return Usage("--address is where --to hardware sends");

  const std::string traceName(split.positional.front());
  std::ifstream in(traceName, std::ios::binary);
  if (!in) {
    Say("cannot read the trace '" + traceName + "'");
    return kExitFailure;
  }
  const Trace trace = ReadTrace(in);
  // Reading to the end of a file normally sets the end and fail bits, so only the bad bit tells a
  // real read error from a finished read.
  if (in.bad()) {
    Say("cannot read the trace '" + traceName + "'");
    return kExitFailure;
  }
  if (!pngDir.empty()) {
    if (const std::string problem = MakeFolder(pngDir); !problem.empty()) {
      Say(problem);
      return kExitFailure;
    }
  }

  ReplayOptions replay;
  replay.miswire = miswire;
  replay.pastBrokenLines = pastBroken;
  if (toHardware) {
    // A typed address wins; otherwise the writes go to the base found in the trace itself.
    replay.sendBase = addressGiven ? options->address : TraceBase(trace);
    std::string message;
    replay.sendTo = system.ModulePort(replay.sendBase, message);
    // There is no fallback to the virtual display here: if the port can't be had, the replay ends
    // before any write is decoded or sent.
    if (replay.sendTo == nullptr) {
      Say("cannot use the parallel port: " + message);
      return kExitFailure;
    }
    if (!message.empty()) Say(message);
  }
  std::vector<std::string> pictures;
  // Captures `status`, `pictures` and `pngDir` by reference, so it may be called only while this
  // function runs, as it is during Replay. Frame index 0 becomes "frame-001.png".
  replay.onFrame = [&](std::size_t index, const ReplayFrame& frame) {
    if (pngDir.empty()) return;
    const std::filesystem::path path =
        std::filesystem::path(pngDir) / Numbered("frame-", index + 1, 3);
    const std::string problem = WriteWhole(path, lumeroth::EncodePng(frame.picture));
    if (!problem.empty()) {
      Say(problem);
      status = kExitFailure;
    }
    // A failed picture still adds an entry, an empty one, so that later paths keep their place in
    // step with the frames. Without --png-dir the list stays empty.
    pictures.push_back(problem.empty() ? path.string() : std::string());
  };
  ReplayResult result;
  try {
    result = Replay(trace, replay);
  } catch (const Failure& failure) {
    Say(Describe(failure));
    return kExitFailure;
  }
  // The summary is printed even when the replay stopped at a broken line, so what was decoded up
  // to there is still shown; the status then reports the stop.
  std::fputs(ReplaySummary(traceName, result, pictures).c_str(), stdout);
  if (result.stopped) status = kExitFailure;
  return status;
}

}  // namespace

int RunWireTool(const std::vector<std::string_view>& args, WireSystem& system,
                std::string_view version) {
  // This check must come first, since front() and begin() + 1 below need at least one argument.
  // `args` starts at the subcommand and doesn't hold the program name.
  if (args.empty()) return Usage("test, lines or replay?");
  const std::string_view command = args.front();
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  // --help counts anywhere after the subcommand, even where it would be another option's value,
  // and wins over any error in the other arguments. The short -h works only in first place.
  if (command == "--help" || command == "-h" ||
      std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::printf("%s %.*s\n", kProgram, static_cast<int>(version.size()), version.data());
    return kExitOk;
  }
  if (command == "test") return RunTest(rest, false, system);
  if (command == "lines") return RunTest(rest, true, system);
  if (command == "replay") return RunReplay(rest, system);
  std::string what = "'";
  what.append(command);
  what.append("' is not test, lines or replay");
  return Usage(what);
}

}  // namespace lumeroth::wire
