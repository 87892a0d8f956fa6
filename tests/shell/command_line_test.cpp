/*
 * Feeds argument lists to ParseCommandLine and checks the action, options and text that come back,
 * then passes such results to AnswerWithoutRunning, which gives an exit status or, for a normal
 * run, none. Parsing reads the whole list: a later value replaces an earlier one, and a bad option
 * after a valid one still makes the result an error. The tables hold values at both ends of each
 * range and just outside them, so a changed limit or message shows up here.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumeroth {
namespace {

// The three fixed strings come back in the results: the name opens the version text and every
// error, the version follows the name, and the keys note closes the help.
CommandLine Parse(std::vector<std::string_view> args) {
  return ParseCommandLine("lumeroth-console", "1.0.0", "Keys: q closes.", args);
}

TEST(CommandLineTest, NoArgumentsRunTheMonitorOnTheAutomaticPort) {
  const CommandLine line = Parse({});
  EXPECT_EQ(line.action, CommandLine::Action::kRun);
  EXPECT_EQ(line.options.port, PortChoice::kAuto);
  // A tick count of 0 can only mean that --ticks was not given, since "--ticks 0" is refused.
  EXPECT_EQ(line.options.ticks, 0);
  EXPECT_EQ(line.options.address, 0x378);
  EXPECT_TRUE(line.options.trace.empty());
  EXPECT_EQ(line.options.start, StartValues{});
  // The comparison with StartValues{} would still pass if the defaults themselves changed, so two
  // of them are also pinned as numbers.
  EXPECT_EQ(line.options.start.refreshTime, 1000);
  EXPECT_EQ(line.options.start.brightness, 15);
}

TEST(CommandLineTest, StartValuesAtTheEndsOfTheirRanges) {
  // A field left out of an expected StartValues keeps its default, so each case also proves that
  // the other settings were not touched. In the last case "filled" overrides the earlier "line",
  // which leads back to the plain defaults.
  const struct {
    std::vector<std::string_view> args;
    StartValues start;
  } cases[] = {
      {{"--refresh", "250", "--brightness=4"}, {.refreshTime = 250, .brightness = 4}},
      {{"--refresh=1", "--brightness", "0"}, {.refreshTime = 1, .brightness = 0}},
      {{"--refresh", "2147483647"}, {.refreshTime = 2147483647}},
      {{"--graph", "line", "--cpu-icon=off"}, {.enableCPUIcon = 0, .fillGraph = 0}},
      {{"--graph=line", "--graph", "filled", "--cpu-icon", "on"}, {}},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.text;
    EXPECT_EQ(line.options.start, c.start) << c.args.front();
  }
}

TEST(CommandLineTest, EveryOptionTakesItsValueSeparateOrAfterAnEqualsSign) {
  // The two spellings are mixed on purpose: an option without "=" must take exactly one following
  // argument, or the option after it would be swallowed as a value.
  const CommandLine line = Parse({"--port", "virtual", "--ticks=3", "--trace", "wire.txt",
                                  "--pbm=a.pbm", "--png", "b.png", "--port=hardware"});
  ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.text;
  EXPECT_EQ(line.options.port, PortChoice::kHardware);  // the last one counts
  EXPECT_EQ(line.options.ticks, 3);
  EXPECT_EQ(line.options.trace, "wire.txt");
  EXPECT_EQ(line.options.pbm, "a.pbm");
  EXPECT_EQ(line.options.png, "b.png");
}

TEST(CommandLineTest, AnAddressIsHexWithItsPrefixOrDecimal) {
  // The prefix may have a small or a capital X, and the digits may be of either case. 1 and 0xFFFC
  // are the ends of the accepted range. Addresses such as 0xE800 (59392) lie above 32767, so they
  // would turn negative in a signed 16-bit value.
  const struct {
    std::string_view text;
    std::int32_t address;
  } cases[] = {{"0x278", 0x278}, {"0XD010", 0xD010}, {"0xe800", 0xE800},
               {"888", 888},     {"0xFFFC", 0xFFFC}, {"1", 1}};
  for (const auto& c : cases) {
    const CommandLine line = Parse({"--address", c.text});
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << c.text << ": " << line.text;
    EXPECT_EQ(line.options.address, c.address) << c.text;
  }
}

TEST(CommandLineTest, ListingThePortsKeepsTheAddressAndStillRefusesBadOptions) {
  const CommandLine list = Parse({"--list-ports", "--address=0x278"});
  EXPECT_EQ(list.action, CommandLine::Action::kListPorts);
  EXPECT_EQ(list.options.address, 0x278);
  // Asking for the list does not end the parsing: a later --help takes its place, and an unknown
  // option turns the whole line into an error.
  EXPECT_EQ(Parse({"--list-ports", "--help"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"--list-ports", "--bogus"}).action, CommandLine::Action::kError);
}

TEST(CommandLineTest, MiswireFaultsAreKeptInOrderAndTakeTheVirtualDisplay) {
  const CommandLine line = Parse({"--miswire", "D3=0", "--miswire=pulse:select"});
  ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.text;
  // No --port was given, yet the choice is not kAuto: a fault by itself selects the virtual
  // display. Naming the hardware port together with a fault is an error, checked further down.
  EXPECT_EQ(line.options.port, PortChoice::kVirtual);
  ASSERT_EQ(line.options.miswire.size(), 2U);
  EXPECT_EQ(FaultName(line.options.miswire[0]), "D3=0");
  EXPECT_EQ(FaultName(line.options.miswire[1]), "pulse:select");
}

TEST(CommandLineTest, HelpAndVersionAreTextForStandardOutput) {
  // The valid --ticks before it does not keep --version from deciding the action.
  const CommandLine version = Parse({"--ticks", "2", "--version"});
  EXPECT_EQ(version.action, CommandLine::Action::kVersion);
  EXPECT_EQ(version.text, "lumeroth-console 1.0.0\n");

  const CommandLine help = Parse({"--help"});
  EXPECT_EQ(help.action, CommandLine::Action::kHelp);
  EXPECT_TRUE(help.text.starts_with(
      "usage: lumeroth-console [--port auto|virtual|hardware] [--address ADDR]"));
  // The help also lists the exit statuses; only this part of them is pinned.
  EXPECT_NE(help.text.find("3 when another instance"), std::string::npos);
  EXPECT_TRUE(help.text.ends_with("Keys: q closes.\n"));
  EXPECT_EQ(Parse({"-h"}).action, CommandLine::Action::kHelp);
}

TEST(CommandLineTest, BadInputNamesWhatWasWrong) {
  // Builds the expected line for a refused address; the rejected text is quoted exactly as it was
  // typed.
  const auto kBadAddress = [](std::string_view text) {
    return "lumeroth-console: --address: '" + std::string(text) +
           "' is not a port address (0x1 to 0xFFFC, hex with 0x or decimal)";
  };
  // The messages for --ticks separate text that is no number ("abc", "3x", empty) from numbers
  // that are out of range, where 99999999999999999999 is counted although it fits no 64-bit
  // integer. For addresses, "0x-1" is there because a sign after the prefix could slip through a
  // plain hex conversion, and 0xFFFD is one above the highest accepted.
  const struct {
    std::vector<std::string_view> args;
    std::string first_line;
  } cases[] = {
      {{"--ticks", "abc"}, "lumeroth-console: --ticks: 'abc' is not a number"},
      {{"--ticks", "0"}, "lumeroth-console: --ticks: '0' is not a positive number"},
      {{"--ticks", "-4"}, "lumeroth-console: --ticks: '-4' is not a positive number"},
      {{"--ticks", "99999999999999999999"},
       "lumeroth-console: --ticks: '99999999999999999999' is not a positive number"},
      {{"--ticks", "3x"}, "lumeroth-console: --ticks: '3x' is not a number"},
      {{"--ticks="}, "lumeroth-console: --ticks: '' is not a number"},
      {{"--port", "serial"}, "lumeroth-console: --port: 'serial' is not auto, virtual or hardware"},
      {{"--trace", ""}, "lumeroth-console: --trace: the file name is empty"},
      {{"--png="}, "lumeroth-console: --png: the file name is empty"},
      {{"--pbm"}, "lumeroth-console: --pbm needs a value"},
      {{"--bogus"}, "lumeroth-console: unknown option '--bogus'"},
      {{"-x"}, "lumeroth-console: unknown option '-x'"},
      {{"stray"}, "lumeroth-console: unexpected argument 'stray'"},
      {{"--help=yes"}, "lumeroth-console: --help takes no value"},
      {{"--list-ports=all"}, "lumeroth-console: --list-ports takes no value"},
      {{"--address", "0x"}, kBadAddress("0x")},
      {{"--address", "378h"}, kBadAddress("378h")},
      {{"--address", "0x10000"}, kBadAddress("0x10000")},
      {{"--address", "0xFFFD"}, kBadAddress("0xFFFD")},
      {{"--address", "0"}, kBadAddress("0")},
      {{"--address", "-888"}, kBadAddress("-888")},
      {{"--address", "0x-1"}, kBadAddress("0x-1")},
      {{"--address", "99999999999999999999"}, kBadAddress("99999999999999999999")},
      {{"--refresh", "0"},
       "lumeroth-console: --refresh: '0' is not a number of milliseconds from 1 to 2147483647"},
      {{"--refresh=2147483648"},
       "lumeroth-console: --refresh: '2147483648' is not a number of "
       "milliseconds from 1 to 2147483647"},
      {{"--refresh", "1.5"},
       "lumeroth-console: --refresh: '1.5' is not a number of milliseconds from 1 to 2147483647"},
      {{"--brightness", "16"}, "lumeroth-console: --brightness: '16' is not a level from 0 to 15"},
      {{"--brightness=-1"}, "lumeroth-console: --brightness: '-1' is not a level from 0 to 15"},
      {{"--brightness", "full"},
       "lumeroth-console: --brightness: 'full' is not a level from 0 to 15"},
      {{"--graph", "bars"}, "lumeroth-console: --graph: 'bars' is not filled or line"},
      {{"--cpu-icon=yes"}, "lumeroth-console: --cpu-icon: 'yes' is not on or off"},
      {{"--refresh"}, "lumeroth-console: --refresh needs a value"},
      {{"--miswire", "D9=0"},
       "lumeroth-console: --miswire: 'D9' is not a line (D0 to D7, pulse, select, C0, C1)"},
      {{"--port", "hardware", "--miswire", "D1:D2"},
       "lumeroth-console: --miswire is for the virtual display, not --port hardware"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.action, CommandLine::Action::kError) << c.first_line;
    // Every error ends with the same hint on a second line, so the table needs only the first.
    EXPECT_EQ(line.text, c.first_line + "\nTry 'lumeroth-console --help' for more information.\n");
  }
}

TEST(CommandLineTest, WhatIsAnsweredBeforeARunAndWithWhichStatus) {
  struct Case {
    std::vector<std::string_view> args;
    // An empty status means that nothing was answered and the program should go on to run.
    std::optional<int> status;
    bool error;
    std::string said;  // the start of it
  };
  const Case cases[] = {
      {{"--help"}, kExitOk, false, "usage: lumeroth-test"},
      {{"--version"}, kExitOk, false, "lumeroth-test 1.0.0"},
      {{"--list-ports"}, kExitOk, false, "the ports"},
      {{"--no-such-option"}, kExitUsage, true, "lumeroth-test: "},
      {{}, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine("lumeroth-test", "1.0.0", "", c.args);
    std::string said;
    bool error = false;
    // The first callback supplies the port list; the second receives the text and whether it is
    // meant as an error. Both stand in for real output, so the test can collect what is said.
    const auto status = AnswerWithoutRunning(
        line, [] { return std::string("the ports\n"); },
        [&](std::string_view text, bool asError) {
          said += text;
          error = asError;
        });
    // The case without arguments has no first element to name, so it gets a label of its own.
    const std::string shown = c.args.empty() ? "(none)" : std::string(c.args[0]);
    EXPECT_EQ(status, c.status) << shown;
    EXPECT_EQ(error, c.error) << shown;
    EXPECT_EQ(said.substr(0, c.said.size()), c.said) << shown << ": " << said;
  }
}

}  // namespace
}  // namespace lumeroth
