// The command line that every front end accepts. With no arguments the program is exactly the
// monitor; the options are for people without the module and for checking wiring.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cable_fault.h"
#include "shell/start_values.h"

namespace lumeroth {

// Exit statuses, the same for every front end.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;         // an output could not be written, start-up failed
inline constexpr int kExitUsage = 2;           // a bad option or value
inline constexpr int kExitAlreadyRunning = 3;  // another instance holds the instance check

enum class PortChoice {
  kAuto,      // the module when the kernel knows a port at the address, else the virtual display
  kVirtual,   // always the virtual display
  kHardware,  // always the parallel port; writes that fail are reported
};

// The first parallel port's base address, where the module is unless --address names another.
inline constexpr std::int32_t kDefaultPortAddress = 0x378;
// The highest base address a port can have: its registers and the 16-bit write to the last
// of them stay within the 64 KiB I/O space.
inline constexpr std::int32_t kHighestPortAddress = 0xFFFC;

struct RunOptions {
  PortChoice port = PortChoice::kAuto;
  std::int32_t address = kDefaultPortAddress;  // the port's base address (data register)
  std::int64_t ticks = 0;  // close after this many ticks, as Exit does; 0 runs until closed
  std::string trace;       // every port write to this file
  std::string pbm;         // what the virtual display shows, after every tick
  std::string png;
  StartValues start;  // --refresh, --graph, --cpu-icon, --brightness
  // Faults of a cable between the port and the virtual display, applied to every write; any
  // given take the virtual display.
  std::vector<CableFault> miswire;
};

struct CommandLine {
  enum class Action {
    kRun,        // options holds what to run
    kHelp,       // print text to standard output, exit kExitOk
    kVersion,    // the same
    kListPorts,  // list the parallel ports the system knows on standard output, exit kExitOk
    kError,      // print text to standard error, exit kExitUsage
  };
  Action action = Action::kRun;
  RunOptions options;
  std::string text;
};

// What the help says where the systems reach the port differently: how a run with no options
// finds it, and what --port auto and --list-ports do. The defaults are Linux's.
struct PortHelp {
  std::string_view withNoOptions = "or on the virtual display when the kernel knows no port there.";
  std::string_view portAuto =
      "the module when a port is found at the address, the virtual\n"
      "                   display otherwise (the default)";
  std::string_view listPorts = "list the parallel ports this system knows and exit";
};

// `program` is the name messages start with ("lumeroth-console"); `version` is "1.0.0";
// `notes` ends the help text (the front end's keys or mouse actions).
CommandLine ParseCommandLine(std::string_view program, std::string_view version,
                             std::string_view notes, const std::vector<std::string_view>& args,
                             const PortHelp& portHelp = {});

std::vector<std::string_view> Arguments(int argc, const char* const* argv);

// An argument "--name=value" as its name and its value; any other argument as its name alone.
struct OptionArgument {
  std::string_view name;
  std::optional<std::string_view> value;
};
OptionArgument SplitAttachedValue(std::string_view argument);

// What a program does with its command line before it runs: the help, the version and the
// port list (made by `listPorts`) are said and the program ends with kExitOk, an error is
// said as an error and it ends with kExitUsage. `say` writes a text (`error`: as an error);
// by default to standard output or standard error. The exit status, or nothing for a run.
using SayText = std::function<void(std::string_view text, bool error)>;
void SayOnStandardStreams(std::string_view text, bool error);
std::optional<int> AnswerWithoutRunning(const CommandLine& line,
                                        const std::function<std::string()>& listPorts,
                                        const SayText& say = SayOnStandardStreams);

}  // namespace lumeroth
