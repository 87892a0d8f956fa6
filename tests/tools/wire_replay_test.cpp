/*
 * Tests the path from a port trace to its decoded result: ReadTrace splits text into writes and
 * broken lines, Replay runs the writes and reports frames, violations and the end state, and
 * ReplaySummary puts that into words. The traces are typed in place, except in the run that
 * records the fake program's own writes and replays them. Line numbers in the results count
 * comments and blank lines too, so adding one to a trace shifts the expected numbers.
 */
#include "tools/wire/wire_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/system_info.h"
#include "platform/port_trace.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_port.h"
#include "tests/support/fake_program.h"
#include "virtual_display/png_picture.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::wire {
namespace {

Trace Read(const std::string& text) {
  std::istringstream in(text);
  return ReadTrace(in);
}

TEST(WireReplay, ReadsTracesAsWrittenOrTypedAndNamesEachBrokenLine) {
  const Trace trace = Read(
      "0x37A 0x0005\r\n"
      "# typed by hand\n"
      "\n"
      "  888\t95   # the data register, in decimal\n"
      "0XFFFFFFFF 0xffff\n"
      "0x37A\n"
      "0x37A 0x10000\n"
      "37A 5\n"
      "0x37A 0x0005 0x0001\r\n"
      "0x37A -1\n"
      "0x37A 0x0001");
  ASSERT_EQ(trace.writes.size(), 4U);
  EXPECT_EQ(trace.writes[0].line, 1U);
  EXPECT_EQ(trace.writes[0].port, 0x37A);
  EXPECT_EQ(trace.writes[0].value, 5);
  EXPECT_EQ(trace.writes[1].line, 4U);
  EXPECT_EQ(trace.writes[1].port, 888);
  EXPECT_EQ(trace.writes[1].value, 95);
  EXPECT_EQ(trace.writes[2].port, -1);  // as the trace writes a negative port
  EXPECT_EQ(trace.writes[2].value, 0xFFFF);
  EXPECT_EQ(trace.writes[3].line, 11U);

  // 0x10000 is 65536, one past the top of 16 bits, and 37A has a hexadecimal digit but no 0x
  // prefix.
  const std::vector<std::pair<std::size_t, std::string>> broken{
      {6, "the port '0x37A' has no value after it"},
      {7, "'0x10000' is not a 16-bit value (0x-prefixed hexadecimal or decimal, up to 0xFFFF)"},
      {8, "'37A' is not a port address (0x-prefixed hexadecimal or decimal, up to 32 bits)"},
      {9, "'0x0001' follows the port and the value"},
      {10, "'-1' is not a 16-bit value (0x-prefixed hexadecimal or decimal, up to 0xFFFF)"},
  };
  ASSERT_EQ(trace.broken.size(), broken.size());
  for (std::size_t i = 0; i < broken.size(); ++i) {
    EXPECT_EQ(trace.broken[i].line, broken[i].first);
    EXPECT_EQ(trace.broken[i].problem, broken[i].second);
  }
}

TEST(WireReplay, AThreeTickRunGivesTheProgramsOwnPicturesAndNoViolation) {
  // A random number in the name keeps runs at the same time from sharing a file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("wire_replay_" + std::to_string(std::random_device{}()) + ".txt");
  VirtualDisplay display;
  fake::FakeClock clock;
  fake::FakePerfData perf;
  perf.logCalls = false;
  perf.values[kCPUCounterPath] = 12.5;
  perf.values[kMemCounterPath] = 512.0 * 1024 * 1024;
  std::vector<std::string> pictures;  // what --png writes after each tick
  {
    // The trace passes writes on to the display while recording them. Declared before the program,
    // it is destroyed after it, and both are gone before the file is read.
    PortTrace trace(display, path.string());
    fake::FakeProgram program(trace, clock, perf, LUMEROTH_SOURCE_DIR "/graphics");
    program.app.main.Form_Load();
    for (int tick = 0; tick < 3; ++tick) {
      ++clock.now.second;
      // The load reads 0, 20 and 40 over the three ticks, so the first and last pictures have
      // something to differ in.
      perf.values[kCPUCounterPath] = 20.0 * tick;
      program.app.main.tmrOneSecond_Timer();
      pictures.push_back(EncodePng(display.Picture()));
    }
    program.app.main.mnuExit_Click();
  }
  Trace trace;
  {
    std::ifstream in(path);
    trace = ReadTrace(in);
  }
  // Removed before the first assertion, since a failed ASSERT returns at once and would leave the
  // file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(trace.broken.empty());

  const ReplayResult result = Replay(trace, {});
  EXPECT_EQ(result.base, 0x378);
  EXPECT_EQ(result.writes, trace.writes.size());
  EXPECT_EQ(result.violationCount, 0U);
  ASSERT_EQ(result.frames.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(EncodePng(result.frames[i].picture), pictures[i]) << "frame " << i + 1;
    EXPECT_TRUE(result.frames[i].state.on);
  }
  EXPECT_NE(pictures[0], pictures[2]);
  EXPECT_FALSE(result.end.on);  // Exit switched it off
  EXPECT_TRUE(ReplaySummary("wire.txt", result, {})
                  .starts_with("wire.txt: " + std::to_string(trace.writes.size()) +
                               " writes (data register 0x378), 3 frames, no protocol violation\n"));
}

TEST(WireReplay, AViolationIsPlacedAtItsLineWithWhatTheModuleDoes) {
  const Trace trace = Read(
      "0x37A 0x0005\n"
      "0x378 0x005F\n"
      "0x37A 0x0001\n"
      "0x37A 0x0005\n"
      "# a data write without its pulse\n"
      "0x378 0x0084\n"
      "0x37A 0x0005\n"
      "0x37A 0x0001\n");
  const ReplayResult result = Replay(trace, {});
  ASSERT_EQ(result.violationCount, 2U);
  ASSERT_EQ(result.violations.size(), 2U);
  EXPECT_EQ(result.violations[0].line, 6U);
  EXPECT_EQ(result.violations[0].text,
            "data register written with 0x84 when the control register had not opened a "
            "transfer");
  EXPECT_EQ(result.violations[0].effect, "the module takes nothing from this write");
  // The strobe that follows latches whatever the data register holds.
  EXPECT_EQ(result.violations[1].line, 8U);
  EXPECT_EQ(result.violations[1].effect, "the module takes 0x84 as a command byte");
  EXPECT_TRUE(result.end.on);
  EXPECT_NE(ReplaySummary("t", result, {})
                .find("line 6: data register written with 0x84 when the control register had not "
                      "opened a transfer; the module takes nothing from this write\n"),
            std::string::npos);
}

TEST(WireReplay, NothingIsSentPastABrokenLineUnlessAsked) {
  const std::string text =
      "0x27A 0x0005\n"
      "0x278 0x0084\n"
      "0x27A oops\n"
      "0x27A 0x0001\n";
  for (const bool past : {false, true}) {
    fake::RecordingPort module;
    ReplayOptions options;
    options.pastBrokenLines = past;
    options.sendTo = &module;
    // The trace's base is 0x278, so its 0x27A is base + 2 and goes out at 0x3BC + 2 = 0x3BE.
    options.sendBase = 0x3BC;
    const ReplayResult result = Replay(Read(text), options);
    EXPECT_EQ(result.base, 0x278);
    EXPECT_EQ(result.stopped, !past);
    ASSERT_EQ(result.broken.size(), 1U);
    EXPECT_EQ(result.broken[0].line, 3U);
    const std::vector<fake::PortWrite> sent{{0x3BE, 0x05}, {0x3BC, 0x84}, {0x3BE, 0x01}};
    EXPECT_EQ(module.writes,
              std::vector<fake::PortWrite>(sent.begin(), sent.begin() + (past ? 3 : 2)));
    EXPECT_EQ(result.writes, past ? 3U : 2U);
    const std::string expected = past ? "line 3: broken: 'oops' is not a 16-bit value"
                                      : "; nothing past it was decoded or sent";
    EXPECT_NE(ReplaySummary("t", result, {}).find(expected), std::string::npos);
  }
}

}  // namespace
}  // namespace lumeroth::wire
