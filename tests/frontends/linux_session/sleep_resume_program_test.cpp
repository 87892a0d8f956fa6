// The Linux programs as they run for real, against a stand-in logind: lumeroth-console without
// a terminal (as the service runs it) and the desktop program on Qt's offscreen platform. What
// reaches the wire around a sleep is read from the program's own trace through the virtual
// display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/platform/linux/standin_logind.h"
#include "tests/shell/shell_rig.h"
#include "tests/support/scoped_variable.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::size_t kFrameBytes = 8 * 132;
constexpr std::size_t kSwitchOnBytes = 53;  // the initialisation and the brightness

// The trace file decoded as the module would take it.
struct Wire {
  explicit Wire(const std::filesystem::path& trace) {
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
      unsigned port = 0, value = 0;
      if (std::sscanf(line.c_str(), "0x%x 0x%x", &port, &value) != 2) break;  // a partial line
      display.DlPortWritePortUshort(static_cast<std::int32_t>(port),
                                    static_cast<std::uint16_t>(value));
    }
  }
  std::vector<std::uint16_t> From(std::size_t start) const {
    const auto& bytes = display.Bytes();
    return {bytes.begin() + static_cast<std::ptrdiff_t>(std::min(start, bytes.size())),
            bytes.end()};
  }
  VirtualDisplay display;
};

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using fake::ScopedVariable;

class SleepAndResumeProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(SleepAndResumeProgram, TheModuleGoesDarkBeforeTheSleepAndComesBackAfterIt) {
  StandInLogind logind;
  const auto trace = logind.Folder() / "wire.txt";
  const auto output = logind.Folder() / "output.txt";
  pid_t program = -1;
  {
    const ScopedVariable runtime("XDG_RUNTIME_DIR", logind.Folder().c_str());  // its own lock
    const ScopedVariable platform("QT_QPA_PLATFORM", "offscreen");
    const ScopedVariable display("DISPLAY", nullptr);
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    program = Spawn({GetParam(), "--port", "virtual", "--trace", trace.string()}, output.string());
  }
  ASSERT_GT(program, 0);
  const std::vector<std::string> held{"sleep Lumeroth delay"};

  // Running, holding its lock, one frame shown.
  ASSERT_TRUE(WaitUntil([&] {
    return logind.Locks() == held &&
           Wire(trace).display.Bytes().size() >= kSwitchOnBytes + kFrameBytes;
  })) << Contents(output);

  logind.AnnounceSleep(true);
  // The lock is let go only once the switch-off is on the wire.
  ASSERT_TRUE(WaitUntil([&] { return logind.Locks().empty(); }));
  const Wire asleep(trace);
  const std::size_t sleptAt = asleep.display.Bytes().size();
  EXPECT_FALSE(asleep.display.On());
  EXPECT_THAT(asleep.From(sleptAt - 2), ElementsAre(Cmd(0x20), Cmd(0x00)));

  // Two ticks' time: nothing more on the wire.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  EXPECT_EQ(Wire(trace).display.Bytes().size(), sleptAt);

  logind.AnnounceSleep(false);
  ASSERT_TRUE(WaitUntil([&] {
    return logind.Locks() == held &&
           Wire(trace).From(sleptAt).size() >= kSwitchOnBytes + kFrameBytes;
  }));
  const Wire awake(trace);
  std::vector<std::uint16_t> sent = awake.From(sleptAt);
  const std::vector<std::uint16_t> switchOn = SwitchOnBytes();
  ASSERT_EQ(switchOn.size(), kSwitchOnBytes);
  EXPECT_EQ(std::vector<std::uint16_t>(sent.begin(), sent.begin() + kSwitchOnBytes), switchOn);
  EXPECT_THAT(
      std::vector<std::uint16_t>(sent.begin() + kSwitchOnBytes, sent.begin() + kSwitchOnBytes + 4),
      ElementsAre(Cmd(0x64), Cmd(0x00), Cmd(0x60), Cmd(0x00)))
      << "then the frames";
  EXPECT_TRUE(awake.display.On());
  EXPECT_EQ(awake.display.Brightness(), 15);
  EXPECT_THAT(awake.display.Violations(), IsEmpty());

  kill(program, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Wire ended(trace);
  EXPECT_FALSE(ended.display.On());
  // Nothing said about the bus (the desktop program's Qt has its own chatter).
  EXPECT_THAT(Contents(output), ::testing::Not(::testing::HasSubstr("logind")));
  EXPECT_THAT(Contents(output), ::testing::Not(::testing::HasSubstr("system bus")));
}

INSTANTIATE_TEST_SUITE_P(Programs, SleepAndResumeProgram,
                         ::testing::Values(LUMEROTH_CONSOLE_PROGRAM, LUMEROTH_DESKTOP_PROGRAM),
                         [](const auto& param) {
                           return std::string(param.index == 0 ? "Console" : "Desktop");
                         });

}  // namespace
}  // namespace lumeroth::test
