/*
 * Checks how a session on the virtual port claims its lock, writes its trace and pictures, counts
 * ticks and arrives at an exit status. A test builds a LinuxSession from options and paths, calls
 * Begin, which decides whether the session may run, then writes to the port and calls AfterTick by
 * hand. The files, boxes and standard error are compared afterwards. The lock lies in the
 * fixture's own folder, so the tests do not meet a program that is really running.
 */
#include "frontends/linux_session/linux_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/fake_message_boxes.h"
#include "virtual_display/pbm.h"

namespace lumeroth::linux_session {
namespace {

namespace fs = std::filesystem;

class LinuxSessionTest : public ::testing::Test {
 protected:
  LinuxSessionTest() {
    // The process id keeps test programs running side by side apart; the removal below clears what
    // an earlier run with the same id may have left.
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
  fake::RecordingMessageBoxes boxes;
};

TEST_F(LinuxSessionTest, ASecondInstanceOpensNothingAndLeavesTheFirstOnesTraceWhole) {
  options.trace = (folder / "wire.txt").string();
  LinuxSession first("lumeroth-test", options, {1, 0, 0}, paths);
  ASSERT_EQ(first.Begin(), LinuxSession::Start::kRun);
  first.port().DlPortWritePortUshort(0x37A, 5);
  first.AfterTick(boxes);
  const std::string trace = Read(options.trace);
  EXPECT_EQ(trace, "0x37A 0x0005\n");

  RunOptions withPicture = options;
  withPicture.pbm = (folder / "screen.pbm").string();
  // Shares the lock and the trace file with the first session, so opening the trace before
  // checking the lock would show below as changed contents.
  LinuxSession second("lumeroth-test", withPicture, {1, 0, 0}, paths);
  EXPECT_EQ(second.Begin(), LinuxSession::Start::kAlreadyRunning);
  EXPECT_FALSE(second.AfterTick(boxes)) << "a tick while the notice is open";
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
  EXPECT_FALSE(session.AfterTick(boxes));
  EXPECT_EQ(Read(options.pbm), ToPbm(session.Display()->Picture()));
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(Read(options.png).substr(1, 3), "PNG");
  EXPECT_TRUE(session.AfterTick(boxes)) << "--ticks 2 reached";
  EXPECT_EQ(session.ExitStatus(), kExitOk);
}

TEST_F(LinuxSessionTest, AnOutputThatCannotBeWrittenFailsTheRunButNotTheTicks) {
  // This is a device, so the picture is refused. The message still appears once for two ticks, and
  // both ticks count.
  options.pbm = "/dev/full";
  LinuxSession session("lumeroth-test", options, {1, 0, 0}, paths);
  ASSERT_EQ(session.Begin(), LinuxSession::Start::kRun);
  ::testing::internal::CaptureStderr();
  session.AfterTick(boxes);
  session.AfterTick(boxes);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "lumeroth-test: cannot write /dev/full: it is not a regular file\n")
      << "said once";
  EXPECT_EQ(session.Ticks(), 2);
  EXPECT_EQ(session.ExitStatus(), kExitFailure);

  RunOptions traced = options;
  traced.pbm.clear();
  traced.trace = (folder / "no" / "wire.txt").string();
  // The session above still holds the fixture's lock. Without a lock of its own, this one would
  // report kAlreadyRunning and not the trace that cannot be created in a missing folder.
  LinuxSession refused("lumeroth-test", traced, {1, 0, 0}, {(folder / "lock2").string()});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(refused.Begin(), LinuxSession::Start::kFailed);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("wire.txt"), std::string::npos);
  EXPECT_EQ(refused.ExitStatus(), kExitFailure);
}

TEST_F(LinuxSessionTest, OutputsOnOneFileOrOnTheFontAreRefusedBeforeAnythingIsWritten) {
  std::ofstream(folder / "old.pbm") << "the old picture";
  fs::create_symlink(folder / "old.pbm", folder / "link.pbm");
  // This session is made just to learn where the font lies; Begin is not called on it.
  const std::string font =
      LinuxSession("t", options, {1, 0, 0}, paths).environment().AppPath() + "/font.dat";
  ASSERT_TRUE(fs::exists(font));
  // This is the font the program itself uses, so its contents are kept to show at the end that no
  // case wrote over it.
  const std::string before = Read(font);
  struct Case {
    std::string trace, pbm, png;
  };
  const std::string dir = folder.string();
  for (const Case& c : std::vector<Case>{
           {dir + "/same", "", dir + "/same"},         // one spelling
           {dir + "/same", dir + "/./same", ""},       // two, not yet made
           {"", dir + "/old.pbm", dir + "/link.pbm"},  // a link to the other
           {font, "", ""},                             // the font itself
           {"", "",
            (fs::path(font).parent_path() / ".." / fs::path(font).parent_path().filename() /
             "font.dat")
                .string()},
       }) {
    SCOPED_TRACE(c.trace + " | " + c.pbm + " | " + c.png);
    RunOptions clash = options;
    clash.trace = c.trace;
    clash.pbm = c.pbm;
    clash.png = c.png;
    LinuxSession session("lumeroth-test", clash, {1, 0, 0}, paths);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(session.Begin(), LinuxSession::Start::kFailed);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(session.ExitStatus(), kExitUsage);
    // The clash has to be found while the file does not exist yet, before either output is opened
    // and leaves an empty file behind.
    EXPECT_FALSE(fs::exists(folder / "same"));
  }
  EXPECT_EQ(Read(folder / "old.pbm"), "the old picture");
  EXPECT_EQ(Read(font), before);
}

TEST_F(LinuxSessionTest, ATraceTheDiskNoLongerTakesIsSaidOnceAndFailsTheRun) {
  // Unlike a picture, a trace may go to this device: it opens, and writes to it then fail as on a
  // full disk.
  options.trace = "/dev/full";
  LinuxSession session("lumeroth-test", options, {1, 0, 0}, paths);
  ASSERT_EQ(session.Begin(), LinuxSession::Start::kRun);
  session.port().DlPortWritePortUshort(0x37A, 5);
  EXPECT_FALSE(session.AfterTick(boxes));
  // Gives the second tick something new to write, so the single box below shows that the failure
  // is reported once and not per tick.
  session.port().DlPortWritePortUshort(0x37A, 5);
  EXPECT_FALSE(session.AfterTick(boxes));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("No space left on device"), std::string::npos);
  session.Finish();
  EXPECT_EQ(session.ExitStatus(), kExitFailure);
}

}  // namespace
}  // namespace lumeroth::linux_session
