#include "frontends/linux_session/linux_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "virtual_display/pbm.h"

namespace lumeroth::linux_session {
namespace {

namespace fs = std::filesystem;

class LinuxSessionTest : public ::testing::Test {
 protected:
  LinuxSessionTest() {
    folder = fs::path(::testing::TempDir()) / ("linux_session_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    paths.lockPath = (folder / "lock").string();
    options.port = PortChoice::kVirtual;
  }
  ~LinuxSessionTest() override { fs::remove_all(folder); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
  SessionPaths paths;
  RunOptions options;
};

TEST_F(LinuxSessionTest, ASecondInstanceOpensNothingAndLeavesTheFirstOnesTraceWhole) {
  options.trace = (folder / "wire.txt").string();
  LinuxSession first("lumeroth-test", options, {1, 0, 0}, paths);
  ASSERT_EQ(first.Begin(), LinuxSession::Start::kRun);
  first.port().DlPortWritePortUshort(0x37A, 5);
  first.AfterTick();
  const std::string trace = Read(options.trace);
  EXPECT_EQ(trace, "0x37A 0x0005\n");

  RunOptions withPicture = options;
  withPicture.pbm = (folder / "screen.pbm").string();
  LinuxSession second("lumeroth-test", withPicture, {1, 0, 0}, paths);
  EXPECT_EQ(second.Begin(), LinuxSession::Start::kAlreadyRunning);
  EXPECT_FALSE(second.AfterTick()) << "a tick while the notice is open";
  EXPECT_EQ(second.ExitStatus(), kExitAlreadyRunning);
  EXPECT_EQ(Read(options.trace), trace);
  EXPECT_FALSE(fs::exists(withPicture.pbm)) << "the refused start wrote a picture";
  EXPECT_EQ(first.ExitStatus(), kExitOk);
}

TEST_F(LinuxSessionTest, PicturesAfterEveryTickAndTheTickCount) {
  options.pbm = (folder / "screen.pbm").string();
  options.png = (folder / "screen.png").string();
  options.ticks = 2;
  LinuxSession session("lumeroth-test", options, {1, 0, 0}, paths);
  ASSERT_EQ(session.Begin(), LinuxSession::Start::kRun);
  ASSERT_NE(session.Display(), nullptr);
  EXPECT_FALSE(session.AfterTick());
  EXPECT_EQ(Read(options.pbm), ToPbm(session.Display()->Picture()));
  EXPECT_EQ(Read(options.png).substr(1, 3), "PNG");
  EXPECT_TRUE(session.AfterTick()) << "--ticks 2 reached";
  EXPECT_EQ(session.ExitStatus(), kExitOk);
}

TEST_F(LinuxSessionTest, AnOutputThatCannotBeWrittenFailsTheRunButNotTheTicks) {
  options.pbm = "/dev/full";
  LinuxSession session("lumeroth-test", options, {1, 0, 0}, paths);
  ASSERT_EQ(session.Begin(), LinuxSession::Start::kRun);
  ::testing::internal::CaptureStderr();
  session.AfterTick();
  session.AfterTick();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "lumeroth-test: cannot write /dev/full: it is not a regular file\n")
      << "said once";
  EXPECT_EQ(session.Ticks(), 2);
  EXPECT_EQ(session.ExitStatus(), kExitFailure);

  RunOptions traced = options;
  traced.pbm.clear();
  traced.trace = (folder / "no" / "wire.txt").string();
  LinuxSession refused("lumeroth-test", traced, {1, 0, 0}, {(folder / "lock2").string()});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(refused.Begin(), LinuxSession::Start::kFailed);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("wire.txt"), std::string::npos);
  EXPECT_EQ(refused.ExitStatus(), kExitFailure);
}

}  // namespace
}  // namespace lumeroth::linux_session
