/*
 * Runs the display driver against a virtual module that turns port writes back into latched bytes,
 * a picture and a list of protocol violations. The tests compare those bytes with the expected
 * command sequences, and the picture with the driver's pixel buffer. The write totals follow from
 * four port writes for one latched byte. Other fakes stand in where a test needs a port or a pause
 * that fails, or a port for counting allocations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/noritake_vfd.h"
#include "tests/display/driver_harness.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_port.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth {
namespace {

// Latched bytes as the virtual display reports them: commands 0..255, data with bit 8 set.
constexpr std::uint16_t D(std::uint16_t byte) {
  return 0x100 | byte;
}

// The full sequence is 52 bytes: one to begin with, three for each of the 16 areas, and three at
// the end. At four port writes a byte that makes the 208 writes the tests expect.
std::vector<std::uint16_t> InitialisationBytes() {
  std::vector<std::uint16_t> bytes{0x5F};
  for (std::uint16_t area = 0; area < 16; ++area) {
    bytes.insert(bytes.end(), {0x62, area, D(0xFF)});
  }
  bytes.insert(bytes.end(), {0x24, 0x40, 0x84});
  return bytes;
}

// The driver harness is a base class, so its port is constructed before this reference binds to
// it.
struct ControllerFixture : ::testing::Test, test::Driver<VirtualDisplay> {
  VirtualDisplay& module = port;
};

TEST_F(ControllerFixture, InitializeDisplaySendsTheSequenceWithOnePauseAfterTheFirstByte) {
  std::vector<std::size_t> writesAtPause;
  // Notes how many port writes had been made when a pause began, which places the pause within the
  // sequence and not just in the total.
  struct PauseClock : fake::FakeClock {
    explicit PauseClock(const VirtualDisplay& m, std::vector<std::size_t>& at)
        : module(m), writes(at) {}
    void Sleep(std::uint32_t milliseconds) override {
      writes.push_back(module.PortWrites());
      FakeClock::Sleep(milliseconds);
    }
    const VirtualDisplay& module;
    std::vector<std::size_t>& writes;
  } pauseClock(module, writesAtPause);
  // A driver of its own, because the clock is passed in at construction and the fixture's driver
  // already has another one.
  modNoritakeVFD driver(module, boxes, pauseClock);
  driver.lPortAddress = 888;

  driver.InitializeDisplay();

  EXPECT_EQ(module.Bytes(), InitialisationBytes());
  EXPECT_EQ(module.PortWrites(), 208u);
  EXPECT_EQ(pauseClock.sleeps, std::vector<std::uint32_t>{1});
  // Four writes are exactly one latched byte, so the pause falls between 0x5F and the first area
  // command.
  EXPECT_EQ(writesAtPause, std::vector<std::size_t>{4});
  EXPECT_TRUE(driver.bDisplayOn);
  EXPECT_TRUE(module.On());
  EXPECT_TRUE(module.Violations().empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ControllerFixture, StartUpEndsWith40_84_40AndAgainSendsTheWholeSequence) {
  vfd.InitializeDisplay();
  vfd.SetBrightness(15);
  const auto& bytes = module.Bytes();
  ASSERT_GE(bytes.size(), 3u);
  // The first two bytes end the initialisation and the last 0x40 is full brightness.
  EXPECT_EQ(std::vector<std::uint16_t>(bytes.end() - 3, bytes.end()),
            (std::vector<std::uint16_t>{0x40, 0x84, 0x40}));

  module.ClearBytes();
  vfd.InitializeDisplay();  // while on
  EXPECT_EQ(module.Bytes(), InitialisationBytes());
  EXPECT_TRUE(vfd.bDisplayOn);
}

TEST_F(ControllerFixture, TurnDisplayOffSendsTheSwitchOffOnceOnly) {
  // The switch-off depends on bDisplayOn, which is false until the display has been initialised.
  vfd.TurnDisplayOff();  // never switched on: nothing
  EXPECT_EQ(module.PortWrites(), 0u);

  vfd.InitializeDisplay();
  module.ClearBytes();
  vfd.TurnDisplayOff();
  EXPECT_EQ(module.Bytes(), (std::vector<std::uint16_t>{0x20, 0x00}));
  EXPECT_FALSE(vfd.bDisplayOn);
  EXPECT_FALSE(module.On());

  const std::size_t writes = module.PortWrites();
  vfd.TurnDisplayOff();
  EXPECT_EQ(module.PortWrites(), writes);
  EXPECT_FALSE(vfd.bDisplayOn);
}

TEST_F(ControllerFixture, BrightnessLevelsAndPositionsAtTheirEdges) {
  struct Case {
    void (modNoritakeVFD::*call)(std::int16_t);
    std::int16_t argument;
    std::vector<std::uint16_t> bytes;
  };
  // The brightness command counts downwards: 0x40 plus 15 minus the level, so 15 gives 0x40, 7
  // gives 0x48 and 0 gives 0x4F. Positions are sent as a command byte followed by the value.
  const Case cases[] = {
      {&modNoritakeVFD::SetBrightness, 15, {0x40}},
      {&modNoritakeVFD::SetBrightness, 0, {0x4F}},
      {&modNoritakeVFD::SetBrightness, 7, {0x48}},
      {&modNoritakeVFD::SetXPosition, 0, {0x64, 0x00}},
      {&modNoritakeVFD::SetXPosition, 127, {0x64, 0x7F}},
      {&modNoritakeVFD::SetYPosition, 0, {0x60, 0x00}},
      {&modNoritakeVFD::SetYPosition, 7, {0x60, 0x07}},
  };
  for (const Case& c : cases) {
    module.ClearBytes();
    (vfd.*c.call)(c.argument);
    EXPECT_EQ(module.Bytes(), c.bytes) << "argument " << c.argument;
  }
  EXPECT_TRUE(boxes.boxes.empty());

  // Sent while the display is off, and the module follows it.
  vfd.SetBrightness(3);
  EXPECT_FALSE(vfd.bDisplayOn);
  EXPECT_EQ(module.Brightness(), 3);
  // Left over from the last position calls in the table; clearing the recorded bytes does not move
  // the module's write position.
  EXPECT_EQ(module.XPosition(), 127);
  EXPECT_EQ(module.YPosition(), 7);
}

TEST_F(ControllerFixture, RefusalsShowTheArgumentInDecimalAndSendNothing) {
  struct Case {
    void (modNoritakeVFD::*call)(std::int16_t);
    std::int16_t argument;
    const char* text;
  };
  // The values lie just outside the ranges 0 to 15, 0 to 127 and 0 to 7, and -32768 is the lowest
  // the argument type can hold.
  const Case cases[] = {
      {&modNoritakeVFD::SetBrightness, 16,
       "An invalid brightness level was specified. [iLevel = 16]"},
      {&modNoritakeVFD::SetBrightness, -1,
       "An invalid brightness level was specified. [iLevel = -1]"},
      {&modNoritakeVFD::SetXPosition, 128,
       "An invalid X write position was specified. [iPosition = 128]"},
      {&modNoritakeVFD::SetXPosition, -32768,
       "An invalid X write position was specified. [iPosition = -32768]"},
      {&modNoritakeVFD::SetYPosition, 8,
       "An invalid Y write position was specified. [iPosition = 8]"},
      {&modNoritakeVFD::SetYPosition, -1,
       "An invalid Y write position was specified. [iPosition = -1]"},
  };
  for (const Case& c : cases) {
    boxes.boxes.clear();
    (vfd.*c.call)(c.argument);
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes.boxes[0].text, c.text);
    EXPECT_EQ(boxes.boxes[0].title, "Data Error");
    EXPECT_EQ(boxes.boxes[0].buttons, MessageButtons::kOk);
    EXPECT_EQ(boxes.boxes[0].icon, MessageIcon::kError);
  }
  // Checked once after the loop, since the count would show a write made by any of the cases.
  EXPECT_EQ(module.PortWrites(), 0u);
}

TEST(ControllerFailure, EverySequenceRunsToItsEndWithOneReportPerWrite) {
  test::Driver<fake::FailingPort> driver(2, "No such file or directory");
  // The names bind by position, so they must follow the order in which Driver declares its
  // members.
  auto& [port, boxes, clock, vfd] = driver;

  vfd.InitializeDisplay();
  // One box for each of the 208 writes: a failed write is reported and the next one is still
  // tried. The display counts as on afterwards even though nothing got through.
  EXPECT_EQ(boxes.boxes.size(), 208u);
  EXPECT_EQ(port.attempts, 208);
  EXPECT_TRUE(vfd.bDisplayOn);
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{1});
  // Fatal checks, so that a wrong text is reported once and not 208 times.
  for (const auto& box : boxes.boxes) {
    ASSERT_EQ(box.text, "An error has occured: \r\n2 - No such file or directory");
    ASSERT_EQ(box.title, "Error");
    ASSERT_EQ(box.icon, MessageIcon::kError);
  }

  boxes.boxes.clear();
  vfd.TurnDisplayOff();
  // Two bytes of four writes each.
  EXPECT_EQ(boxes.boxes.size(), 8u);
  EXPECT_FALSE(vfd.bDisplayOn);

  boxes.boxes.clear();
  vfd.UpdateDisplay();
  // A frame is 8 pages of 132 bytes at four writes each, or 4224. It is sent although the display
  // has just been switched off.
  EXPECT_EQ(boxes.boxes.size(), 4224u);
}

TEST(ControllerFailure, AFailingPauseIsReportedAndTheInitialisationGoesOn) {
  struct FailingClock : fake::FakeClock {
    // Fails in the one pause of the initialisation. The driver must catch this itself, or the
    // remaining 51 bytes would not be sent.
    void Sleep(std::uint32_t) override { throw Failure(failure_number::kOverflow); }
  } clock;
  VirtualDisplay module(888);
  fake::RecordingMessageBoxes boxes;
  modNoritakeVFD vfd(module, boxes, clock);
  vfd.lPortAddress = 888;
  vfd.InitializeDisplay();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "An error has occured: \r\n6 - Overflow");
  EXPECT_EQ(module.Bytes(), InitialisationBytes());
  EXPECT_TRUE(vfd.bDisplayOn);
}

// Splits the latched bytes of one frame into its 8 pages and checks each page's header.
void ExpectFrame(const VirtualDisplay& module, const PixelBuffer& sent) {
  const auto& bytes = module.Bytes();
  ASSERT_EQ(bytes.size(), 8u * 132u);
  for (std::uint16_t page = 0; page < 8; ++page) {
    const std::size_t start = page * 132u;
    // The header sets x to 0 and y to the page number; the 128 column bytes follow from offset 4.
    EXPECT_EQ(std::vector<std::uint16_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(start + 4)),
              (std::vector<std::uint16_t>{0x64, 0x00, 0x60, page}));
    for (std::size_t x = 0; x < 128; ++x) {
      ASSERT_NE(bytes[start + 4 + x] & 0x100, 0) << "page " << page << " column " << x;
    }
  }
  EXPECT_TRUE(module.Picture() == sent);
  // The message is built only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(module.Violations().empty()) << module.Violations().front();
  EXPECT_EQ(module.PortWrites(), 4224u);
}

TEST_F(ControllerFixture, UpdateDisplayReproducesRandomFramesBitExactly) {
  // A fixed seed repeats the same frames from run to run, so a failure can be reproduced.
  std::mt19937 random(20030308);
  for (int frame = 0; frame < 5; ++frame) {
    test::Driver<VirtualDisplay> fresh;
    // Frame 0 takes 0.5, as 0.1 * 0 would leave it blank; the others light 10 to 40 percent of the
    // pixels.
    std::bernoulli_distribution lit(frame == 0 ? 0.5 : 0.1 * frame);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) fresh.vfd.DisplayBuffer.Set(x, y, lit(random));
    }
    fresh.vfd.UpdateDisplay();
    ExpectFrame(fresh.port, fresh.vfd.DisplayBuffer);
    // The 128 data bytes moved x one past the last column. It does not wrap and y does not
    // advance, which is why each page needs its own header.
    EXPECT_EQ(fresh.port.XPosition(), 128);
    EXPECT_EQ(fresh.port.YPosition(), 7);
    EXPECT_TRUE(fresh.boxes.boxes.empty());
  }
}

TEST_F(ControllerFixture, SinglePixelsLandInTheirColumnByte) {
  struct Case {
    int x, y;
    std::size_t page, column;
    std::uint16_t byte;
  };
  // The page is y / 8 and the bit is y % 8, lowest bit at the top. For (5, 9) that is page 1 and
  // bit 1, so column 5 holds 0x02.
  const Case cases[] = {
      {0, 0, 0, 0, 0x01},
      {0, 7, 0, 0, 0x80},
      {5, 9, 1, 5, 0x02},
      {127, 63, 7, 127, 0x80},
  };
  for (const Case& c : cases) {
    test::Driver<VirtualDisplay> fresh;
    fresh.vfd.DisplayBuffer.Set(c.x, c.y, true);
    fresh.vfd.UpdateDisplay();
    ExpectFrame(fresh.port, fresh.vfd.DisplayBuffer);
    const auto& bytes = fresh.port.Bytes();
    for (std::size_t page = 0; page < 8; ++page) {
      for (std::size_t x = 0; x < 128; ++x) {
        // The other 1023 column bytes must be 0, so a pixel that also shows up elsewhere is
        // caught.
        const bool here = page == c.page && x == c.column;
        ASSERT_EQ(bytes[page * 132 + 4 + x], D(here ? c.byte : 0))
            << "pixel (" << c.x << ", " << c.y << ") page " << page << " column " << x;
      }
    }
  }
}

TEST_F(ControllerFixture, AllOnAndAllOffFrames) {
  for (bool on : {true, false}) {
    test::Driver<VirtualDisplay> fresh;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) fresh.vfd.DisplayBuffer.Set(x, y, on);
    }
    fresh.vfd.UpdateDisplay();
    ExpectFrame(fresh.port, fresh.vfd.DisplayBuffer);
    for (std::size_t i = 0; i < fresh.port.Bytes().size(); ++i) {
      // Skips the four header bytes of each page.
      if (i % 132 >= 4) {
        ASSERT_EQ(fresh.port.Bytes()[i], D(on ? 0xFF : 0x00)) << i;
      }
    }
  }
}

TEST_F(ControllerFixture, ClearDisplayBufferSwitchesEveryPixelOffAndReportsNothing) {
  for (int y = 0; y < 64; y += 3) {
    for (int x = 0; x < 128; x += 5) vfd.DisplayBuffer.Set(x, y, true);
  }
  // The grid's columns stop at 125, so the very last pixel is set separately.
  vfd.DisplayBuffer.Set(127, 63, true);
  vfd.ClearDisplayBuffer();
  EXPECT_TRUE(vfd.DisplayBuffer == PixelBuffer{});
  vfd.ClearDisplayBuffer();
  EXPECT_TRUE(vfd.DisplayBuffer == PixelBuffer{});
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(module.PortWrites(), 0u);
}

TEST(ControllerAllocation, AFrameAndAClearAllocateNothing) {
  // The count covers the port as well as the driver, so this test needs a port that allocates
  // nothing itself.
  test::Driver<fake::NullPort> driver;
  modNoritakeVFD& vfd = driver.vfd;
  vfd.DisplayBuffer.Set(5, 9, true);

  // Started after the pixel is set and right before the call, so that only the frame is measured.
  test::AllocationScope frame;
  vfd.UpdateDisplay();
  EXPECT_EQ(frame.Count(), 0u);

  test::AllocationScope clear;
  vfd.ClearDisplayBuffer();
  EXPECT_EQ(clear.Count(), 0u);
}

}  // namespace
}  // namespace lumeroth
