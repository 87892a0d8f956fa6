/*
 * Puts a PortTrace in front of ports that record, fail or do nothing, and checks both the file and
 * what reaches the port. Lines are buffered, so a test reads the file after the trace has gone out
 * of scope, and a full disk shows at Flush or Close rather than at the write. A trace that has
 * failed still passes writes on.
 */
#include "platform/port_trace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/fake_port.h"

namespace lumeroth {
namespace {

std::string TracePath(const char* name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PortTrace, OneLinePerWriteAndEachWritePassedOn) {
  const std::string path = TracePath("lumeroth_trace_lines.txt");
  // Declared before the trace, which writes through to it, so the port outlives it.
  fake::RecordingPort port;
  {
    PortTrace trace(port, path);
    trace.DlPortWritePortUshort(0x37A, 0x0005);
    trace.DlPortWritePortUshort(0x378, 0x005F);
    trace.DlPortWritePortUshort(0x37A, 0x00FA);
    trace.DlPortWritePortUshort(0x3BC, 0xFFFF);
    trace.DlPortWritePortUshort(0x0, 0x0);
    // Addresses are padded to at least three hex digits and values to four: 0x0 is written as
    // 0x000, while 0x1234 keeps all its digits.
    trace.DlPortWritePortUshort(0x1234, 0x0100);
  }
  EXPECT_EQ(ReadAll(path),
            "0x37A 0x0005\n"
            "0x378 0x005F\n"
            "0x37A 0x00FA\n"
            "0x3BC 0xFFFF\n"
            "0x000 0x0000\n"
            "0x1234 0x0100\n");
  EXPECT_EQ(port.writes, (std::vector<fake::PortWrite>{{0x37A, 0x0005},
                                                       {0x378, 0x005F},
                                                       {0x37A, 0x00FA},
                                                       {0x3BC, 0xFFFF},
                                                       {0x0, 0x0},
                                                       {0x1234, 0x0100}}));
  std::filesystem::remove(path);
}

TEST(PortTrace, AFailingPortIsStillTracedAndItsFailurePassesOn) {
  const std::string path = TracePath("lumeroth_trace_failing.txt");
  // The port throws this failure, and the trace must hand on its number and text unchanged.
  fake::FailingPort port(1, "Operation not permitted");
  {
    PortTrace trace(port, path);
    try {
      trace.DlPortWritePortUshort(0x378, 0x24);
      ADD_FAILURE() << "the failure did not pass on";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), 1);
      EXPECT_EQ(failure.Description(), "Operation not permitted");
    }
  }
  // The line is there although the port threw, so the trace shows the write that was attempted.
  EXPECT_EQ(ReadAll(path), "0x378 0x0024\n");
  std::filesystem::remove(path);
}

TEST(PortTrace, AFileThatCannotBeCreatedIsAClearFailure) {
  fake::NullPort port;
  // The folder is not created, so opening the file fails with ENOENT in the constructor.
  const std::string path = TracePath("no_such_folder/trace.txt");
  try {
    PortTrace trace(port, path);
    ADD_FAILURE() << "opened " << path;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), ENOENT);
    EXPECT_EQ(failure.Description(),
              "Cannot create the port trace file '" + path + "': No such file or directory");
  }
}

TEST(PortTrace, AFullDiskIsReportedOnceAndTheWritesGoOn) {
  // /dev/full can be opened like a file, but writing to it fails with ENOSPC, which stands for a
  // full disk without filling one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  fake::RecordingPort port;
  PortTrace trace(port, "/dev/full");
  // This does not throw, as the line is still in the buffer; Flush is the first to meet the error.
  trace.DlPortWritePortUshort(0x378, 1);
  try {
    trace.Flush();
    ADD_FAILURE() << "a full disk went unnoticed";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), ENOSPC);
    EXPECT_NE(failure.Description().find("the trace stops here"), std::string::npos);
  }
  trace.DlPortWritePortUshort(0x378, 2);  // no second report
  trace.Flush();
  // Both writes reached the port, the one before the error and the one after it.
  EXPECT_EQ(port.writes.size(), 2u);
}

TEST(PortTrace, CloseReportsWhatTheFileDidNotTake) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  fake::RecordingPort port;
  PortTrace trace(port, "/dev/full");
  trace.DlPortWritePortUshort(0x378, 1);  // buffered: the file has not seen it yet
  EXPECT_FALSE(trace.Failed());
  try {
    trace.Close();
    ADD_FAILURE() << "the lost end of the trace went unnoticed";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), ENOSPC);
  }
  // The failure is remembered, which is why the second Close below does not throw and the next
  // write still goes to the port.
  EXPECT_TRUE(trace.Failed());
  trace.Close();  // said once
  trace.DlPortWritePortUshort(0x378, 2);
  EXPECT_EQ(port.writes.size(), 2u);
}

}  // namespace
}  // namespace lumeroth
