/*
 * Pins down the port writes the display driver makes for a control, command or data byte, and the
 * message boxes it raises when a value is refused or a write fails. The table tests send a row
 * through Make and compare what the recording port and boxes kept. Other tests use a failing port
 * or a base address near the top of the 32-bit range. The last one sends a whole frame to a dead
 * port and balances its reports against the failed writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/noritake_vfd.h"
#include "tests/display/driver_harness.h"
#include "tests/support/fake_port.h"

namespace lumeroth {
namespace {

using fake::PortWrite;

constexpr std::int32_t kDataRegister = 0x378;
// Base address + 2: the harness sets 888, which is 0x378, and 890 is 0x37A.
constexpr std::int32_t kControlRegister = 0x37A;

// GoogleTest builds a new fixture for each test, so the recorded writes and boxes start empty and
// the address is back at 888.
struct LinkFixture : ::testing::Test, test::Driver<fake::RecordingPort> {};

enum class Call { kControl, kCommand, kData };

void Make(modNoritakeVFD& vfd, Call call, std::int16_t value) {
  switch (call) {
    case Call::kControl:
      vfd.WriteControl(value);
      break;
    case Call::kCommand:
      vfd.WriteCommand(value);
      break;
    case Call::kData:
      vfd.WriteData(value);
      break;
  }
}

struct SequenceCase {
  const char* name;
  Call call;
  std::int16_t value;
  std::vector<PortWrite> writes;
};

class WriteSequence : public LinkFixture, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(WriteSequence, MakesExactlyTheseWrites) {
  const SequenceCase& c = GetParam();
  Make(vfd, c.call, c.value);
  EXPECT_EQ(port.writes, c.writes);
  EXPECT_TRUE(boxes.boxes.empty());
}

// The control rows fit value XOR 5: 0 gives 0x05, 12 gives 0x09 and 255 gives 0xFA. A command is
// control 0, the byte, control 4, control 0, seen as 05, byte, 01, 05. A data byte keeps 8 set
// throughout, so its control writes are 0D, 09, 0D. The byte is written before the pulse, so it is
// already on the port when that bit changes.
INSTANTIATE_TEST_SUITE_P(
    Link, WriteSequence,
    ::testing::Values(SequenceCase{"Command5F",
                                   Call::kCommand,
                                   0x5F,
                                   {{kControlRegister, 0x05},
                                    {kDataRegister, 0x5F},
                                    {kControlRegister, 0x01},
                                    {kControlRegister, 0x05}}},
                      SequenceCase{"Command0",
                                   Call::kCommand,
                                   0,
                                   {{kControlRegister, 0x05},
                                    {kDataRegister, 0x00},
                                    {kControlRegister, 0x01},
                                    {kControlRegister, 0x05}}},
                      SequenceCase{"Command255",
                                   Call::kCommand,
                                   255,
                                   {{kControlRegister, 0x05},
                                    {kDataRegister, 0xFF},
                                    {kControlRegister, 0x01},
                                    {kControlRegister, 0x05}}},
                      SequenceCase{"Data0",
                                   Call::kData,
                                   0,
                                   {{kControlRegister, 0x0D},
                                    {kDataRegister, 0x00},
                                    {kControlRegister, 0x09},
                                    {kControlRegister, 0x0D}}},
                      SequenceCase{"Data255",
                                   Call::kData,
                                   255,
                                   {{kControlRegister, 0x0D},
                                    {kDataRegister, 0xFF},
                                    {kControlRegister, 0x09},
                                    {kControlRegister, 0x0D}}},
                      SequenceCase{"Control0", Call::kControl, 0, {{kControlRegister, 0x05}}},
                      SequenceCase{"Control4", Call::kControl, 4, {{kControlRegister, 0x01}}},
                      SequenceCase{"Control8", Call::kControl, 8, {{kControlRegister, 0x0D}}},
                      SequenceCase{"Control12", Call::kControl, 12, {{kControlRegister, 0x09}}},
                      SequenceCase{"Control5", Call::kControl, 5, {{kControlRegister, 0x00}}},
                      SequenceCase{"Control255", Call::kControl, 255, {{kControlRegister, 0xFA}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct RefusalCase {
  const char* name;
  Call call;
  std::int16_t value;
  const char* text;
};

class Refusal : public LinkFixture, public ::testing::WithParamInterface<RefusalCase> {};

// The value has to be turned away before the first write, so not even the leading 0x05 or 0x0D may
// appear.
TEST_P(Refusal, ShowsTheValueInHexAndWritesNothing) {
  const RefusalCase& c = GetParam();
  Make(vfd, c.call, c.value);
  EXPECT_TRUE(port.writes.empty());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, c.text);
  EXPECT_EQ(boxes.boxes[0].title, "Data Error");
  EXPECT_EQ(boxes.boxes[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(boxes.boxes[0].icon, MessageIcon::kError);
  EXPECT_FALSE(vfd.MessageBoxOpen());
}

// The text shows the 16-bit pattern in unpadded hex: 256 is 100, -1 is FFFF and -32768 is 8000.
// 256 is the first value above one byte, and 0x2AB shows that a large value is refused, not cut
// down to its low byte AB.
INSTANTIATE_TEST_SUITE_P(
    Link, Refusal,
    ::testing::Values(
        RefusalCase{"Command256", Call::kCommand, 256,
                    "An invalid command byte was specified (> 1 byte.) [iData = 100]"},
        RefusalCase{"DataMinus1", Call::kData, -1,
                    "An invalid data byte was specified (> 1 byte.) [iData = FFFF]"},
        RefusalCase{"DataMinimum", Call::kData, -32768,
                    "An invalid data byte was specified (> 1 byte.) [iData = 8000]"},
        RefusalCase{"Control256", Call::kControl, 256,
                    "An invalid control command byte was specified (> 1 byte.) [iData = 100]"},
        RefusalCase{"ControlMaximum", Call::kControl, 32767,
                    "An invalid control command byte was specified (> 1 byte.) [iData = 7FFF]"},
        RefusalCase{"Command2AB", Call::kCommand, 0x2AB,
                    "An invalid command byte was specified (> 1 byte.) [iData = 2AB]"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(LinkFixture, BoxIsOpenWhileShownAndClosedAfter) {
  std::vector<bool> openWhileShown;
  // Sampled from inside the callback, because the flag is false again by the time WriteData
  // returns.
  boxes.whileOpen = [&](const fake::ShownBox&) { openWhileShown.push_back(vfd.MessageBoxOpen()); };
  vfd.WriteData(300);
  EXPECT_EQ(openWhileShown, std::vector<bool>{true});
  EXPECT_FALSE(vfd.MessageBoxOpen());
}

TEST(LinkFailure, EachFailedWriteIsOneErrorBoxAndTheTransferRunsToItsEnd) {
  test::Driver<fake::FailingPort> driver(2, "No such file or directory");
  std::vector<bool> openWhileShown;
  driver.boxes.whileOpen = [&](const fake::ShownBox&) {
    openWhileShown.push_back(driver.vfd.MessageBoxOpen());
  };
  // Four attempts are the four writes of one data byte, so a failed first control write does not
  // cut the transfer short.
  driver.vfd.WriteData(0x42);
  EXPECT_EQ(driver.port.attempts, 4);
  EXPECT_EQ(openWhileShown, std::vector<bool>(4, true));
  EXPECT_FALSE(driver.vfd.MessageBoxOpen());
  ASSERT_EQ(driver.boxes.boxes.size(), 4u);
  for (const auto& box : driver.boxes.boxes) {
    EXPECT_EQ(box.text, "An error has occured: \r\n2 - No such file or directory");
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.buttons, MessageButtons::kOk);
    EXPECT_EQ(box.icon, MessageIcon::kError);
  }
}

TEST(LinkFailure, NegativeNumbersShowTheirSign) {
  test::Driver<fake::FailingPort> driver(-2147221504, "Automation error");
  // The error number is printed in signed decimal, unlike refused values, which are printed in
  // hex.
  driver.vfd.WriteControl(0);
  ASSERT_EQ(driver.boxes.boxes.size(), 1u);
  EXPECT_EQ(driver.boxes.boxes[0].text, "An error has occured: \r\n-2147221504 - Automation error");
}

TEST_F(LinkFixture, ControlAddressOverflowIsReportedAndOnlyTheDataWriteHappens) {
  vfd.lPortAddress = 2147483646;  // + 2 passes the 32-bit range
  // The data write uses the base address as it is and gets through. The three control writes need
  // 2147483648, one more than a signed 32-bit number holds, and each ends in its own overflow box.
  vfd.WriteCommand(0x24);
  EXPECT_EQ(port.writes, (std::vector<PortWrite>{{2147483646, 0x24}}));
  ASSERT_EQ(boxes.boxes.size(), 3u);
  for (const auto& box : boxes.boxes) {
    EXPECT_EQ(box.text, "An error has occured: \r\n6 - Overflow");
    EXPECT_EQ(box.title, "Error");
  }
}

TEST_F(LinkFixture, LargestAddressWithoutOverflowIsUsed) {
  // 2147483645 + 2 = 2147483647, the largest signed 32-bit value, so this is the last base address
  // whose control register can be reached.
  vfd.lPortAddress = 2147483645;
  vfd.WriteControl(0);
  EXPECT_EQ(port.writes, (std::vector<PortWrite>{{2147483647, 0x05}}));
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace lumeroth

namespace lumeroth {
namespace {

// A port that fails every write the same way until told to look again, as the real ones do.
class StuckPort : public PortIO {
 public:
  void DlPortWritePortUshort(std::int32_t, std::uint16_t) override { throw failure; }
  // Returns a pointer to the member, so assigning a new Failure changes what later calls report.
  // Only this method counts, so the totals below rely on the frame being written through it.
  const Failure* TryWrite(std::int32_t, std::uint16_t) override {
    ++tries;
    return &failure;
  }
  Failure failure{13, "Permission denied"};
  int tries = 0;
};

// Boxes nobody answers: written down once, then counted.
class CountingBoxes : public MessageBoxes {
 public:
  void Show(std::string_view text, std::string_view, MessageButtons, MessageIcon) override {
    shown.emplace_back(text);
  }
  // Goes through Show so that shown holds keyed boxes too, and keeps the key for ShowRepeats to
  // compare.
  void ShowKeyed(std::uint64_t key, std::string_view text, std::string_view title,
                 MessageButtons buttons, MessageIcon icon) override {
    lastKey = key;
    Show(text, title, buttons, icon);
  }
  bool CountsRepeats() override { return counting; }
  // The repeats must belong to the box shown last, and times is added on, so it has to be an
  // increment and not a running total.
  void ShowRepeats(std::uint64_t key, std::uint64_t times) override {
    EXPECT_EQ(key, lastKey);
    repeats += times;
  }
  bool counting = true;
  std::vector<std::string> shown;
  std::uint64_t lastKey = 0;
  std::uint64_t repeats = 0;
};

TEST(LinkFailure, WithNobodyToAnswerAFramesRepeatedReportsAreCountedNotShown) {
  for (const bool counting : {true, false}) {
    StuckPort port;
    CountingBoxes boxes;
    boxes.counting = counting;
    fake::FakeClock clock;
    modNoritakeVFD vfd(port, boxes, clock);
    vfd.lPortAddress = 888;
    // A frame is 8 x 132 bytes at four port writes each, 4224 in all, which is why more than 4000
    // tries are expected.
    vfd.UpdateDisplay();
    // Every failed write is one report, shown or counted.
    EXPECT_GT(port.tries, 4000) << counting;
    EXPECT_EQ(boxes.shown.size() + boxes.repeats, static_cast<std::size_t>(port.tries));
    // With counting on, one box is shown and the other tries - 1 reports arrive through
    // ShowRepeats; with it off, each report is a box.
    EXPECT_EQ(boxes.shown.size(), counting ? 1u : static_cast<std::size_t>(port.tries));
    EXPECT_EQ(boxes.shown.front(), "An error has occured: \r\n13 - Permission denied");
    // Another failure is reported afresh, and outside a frame nothing is held.
    port.failure = Failure(2, "No such file or directory");
    // Comes after the totals are checked, because it adds a report of its own.
    vfd.WriteControl(0);
    EXPECT_EQ(boxes.shown.back(), "An error has occured: \r\n2 - No such file or directory");
  }
}

}  // namespace
}  // namespace lumeroth
