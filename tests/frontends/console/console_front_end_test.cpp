/*
 * Runs the console front end against a virtual display, a fixed clock and set load figures, and
 * checks what reaches the module, the terminal screen and standard error. Keys are queued with
 * Feed and taken by the loop, while AfterTick callbacks look at the state between ticks. DotsOf
 * turns a composed canvas back into module dots for comparison with the display's own picture. The
 * last tests drive ConsoleLoop alone, in real time.
 */
#include "frontends/console/console_front_end.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app_support/icon_images.h"
#include "monitor/system_info.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_toolkit.h"
#include "virtual_display/pbm.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::console {
namespace {

class ConsoleFrontEndTest : public ::testing::Test {
 protected:
  ConsoleFrontEndTest() {
    perf.values[kCPUCounterPath] = 12.5;
    perf.values[kMemCounterPath] = 300000000.0;
  }

  VirtualDisplay display{888};
  fake::FakeClock clock;  // 8 March 2003, 20:40:54
  fake::FakePerfData perf;
  fake::FakeInstanceCheck instance;
  fake::FakeEnvironment environment{LUMEROTH_SOURCE_DIR "/graphics", {1, 0, 0}};
  fake::RecordingShellOpen shellOpen;
  // Declared last because its initialiser takes the members above, which have to be built before
  // it and outlive it.
  ConsoleFrontEnd frontEnd{
      {display, &display, clock, perf, instance, environment, shellOpen, false}};
};

// A file that cannot be opened leaves the text empty. A parse failure is recorded under the file's
// name, and the blank picture returned lets the calling test carry on.
PixelBuffer Golden(const char* name) {
  std::ifstream file(std::string(LUMEROTH_SOURCE_DIR "/tests/golden/") + name);
  std::stringstream text;
  text << file.rdbuf();
  const auto picture = ParsePbm(text.str());
  EXPECT_TRUE(picture.has_value()) << name;
  return picture.value_or(PixelBuffer());
}

TEST_F(ConsoleFrontEndTest, TicksShowTheMonitorAndTheTrayLineFollowsTheLoad) {
  frontEnd.timer.SetInterval(1);
  bool trayShownWhileRunning = false;
  std::string tip;
  bool levelOne = false;
  PixelBuffer firstFrame;
  int ticks = 0;
  // The values are copied out during the ticks because the exit takes the tray icon away before
  // Run returns. The tray values are overwritten each time and end up as they were in tick 2.
  frontEnd.AfterTick([&] {
    if (++ticks == 1) firstFrame = display.Picture();
    trayShownWhileRunning = frontEnd.screen.trayShown;
    tip = frontEnd.screen.trayTip;
    levelOne = frontEnd.screen.trayImage != nullptr &&
               frontEnd.screen.trayImage->small.pixels == LevelMeterIcon(1).small.pixels;
    if (ticks == 2) frontEnd.app.main.mnuExit_Click();
  });
  frontEnd.Run();

  EXPECT_EQ(ticks, 2);
  // The fixture's date, time and load figures go with this picture, so changing them can break the
  // match.
  EXPECT_TRUE(firstFrame == Golden("composer_worked_example.pbm"));
  EXPECT_TRUE(trayShownWhileRunning);
  EXPECT_EQ(tip, "Lumeroth");
  EXPECT_TRUE(levelOne) << "12.5 % is level 1";
  // Exit switched the module off and took the icon away.
  EXPECT_FALSE(display.On());
  EXPECT_FALSE(frontEnd.screen.trayShown);
  EXPECT_EQ(display.ViolationCount(), 0u);
}

TEST_F(ConsoleFrontEndTest, KeysDriveTheMenuAndThePreferencesDialog) {
  // With OK as focus stop 0, four tabs reach the text box at 4 and one more the icon check box at
  // 5; three back-tabs then land on 2, Apply. A control added among these stops changes the number
  // of tabs needed. The closing q is what lets Run return.
  for (int code : std::initializer_list<int>{'m',
                                             key::kEnter,  // menu: Preferences
                                             key::kTab,
                                             key::kTab,
                                             key::kTab,
                                             key::kTab,  // OK .. to the text box
                                             key::kBackspace,
                                             key::kBackspace,
                                             key::kBackspace,  // "1000" -> "1"
                                             'x',
                                             '-',
                                             '.',
                                             '5',
                                             '0',  // filtered: "150"
                                             key::kTab,
                                             ' ',  // leave it; uncheck icon
                                             key::kBackTab,
                                             key::kBackTab,
                                             key::kBackTab,
                                             key::kEnter,   // Apply
                                             key::kEscape,  // close box
                                             'q'}) {
    frontEnd.loop.Feed(code);
  }
  frontEnd.Run();

  EXPECT_EQ(frontEnd.app.info.lRefreshTime, 150);
  EXPECT_EQ(frontEnd.timer.Interval(), 150);
  EXPECT_EQ(frontEnd.app.info.iEnableCPUIcon, 0);
  EXPECT_EQ(frontEnd.app.info.iFillGraph, 1);
  EXPECT_TRUE(frontEnd.screen.dialogs.empty());
  EXPECT_TRUE(frontEnd.app.main.Destroyed());
}

TEST_F(ConsoleFrontEndTest, TrayKeysWorkWhileADialogIsOpenAndOtherKeysReachIt) {
  for (int code : std::initializer_list<int>{'m', key::kEnter,  // Preferences
                                             'a',               // About over it
                                             key::kEscape,      // closes About
                                             key::kTab, 'q'}) {
    frontEnd.loop.Feed(code);
  }
  bool aboutOpened = false;
  frontEnd.AfterTick([&] {});
  // Started by hand instead of through Run, because the test needs its own key handler to look at
  // the dialogs between keys.
  frontEnd.app.main.Form_Load();
  frontEnd.loop.RunUntil([&] { return frontEnd.app.main.Destroyed(); },
                         [&](int code) {
                           // The key is handled first, then the open dialogs are searched. The
                           // next Escape closes About again, so a look at the end would miss it.
                           frontEnd.Key(code);
                           for (const ConsoleDialog* dialog : frontEnd.screen.dialogs) {
                             if (dialog->Caption().find("About") != std::string::npos)
                               aboutOpened = true;
                           }
                         });
  EXPECT_TRUE(aboutOpened);
  EXPECT_TRUE(frontEnd.app.main.Destroyed()) << "q closed the program over Preferences";
  EXPECT_FALSE(display.On());
}

// The module's dots back from a composed screen: braille cells or half blocks.
PixelBuffer DotsOf(const Canvas& canvas, int left, int top, bool braille) {
  // Unicode braille bits by row and column of a 2 x 4 cell. The bottom row is dots 7 and 8, which
  // is why its values break the run.
  static constexpr unsigned kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  PixelBuffer dots;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (braille) {
        // 128 x 64 dots make 64 x 16 cells. Dot (3, 6) lies in cell (1, 1) at row 2, column 1, so
        // its bit is 0x20.
        const char32_t ch = canvas.At(left + x / 2, top + y / 4).ch;
        // A character outside the braille block, such as a menu letter covering the picture, reads
        // as eight dark dots.
        const unsigned bits = ch >= 0x2800 && ch <= 0x28FF ? ch - 0x2800 : 0;
        dots.Set(x, y, (bits & kBit[y % 4][x % 2]) != 0);
      } else {
        const char32_t ch = canvas.At(left + x, top + y / 2).ch;
        // A cell holds two dots, one above the other, so the picture takes 128 x 32 cells. A full
        // block lights both, a half block just the even or the odd row.
        dots.Set(x, y, ch == U'█' || (y % 2 == 0 ? ch == U'▀' : ch == U'▄'));
      }
    }
  }
  return dots;
}

TEST_F(ConsoleFrontEndTest, TheWholeModuleShowsAtEverySizeThatFitsEvenWithAMenuOpen) {
  frontEnd.app.main.Form_Load();
  frontEnd.app.main.tmrOneSecond_Timer();
  const PixelBuffer module = display.Picture();
  // A menu as the popup shows it, on top.
  frontEnd.screen.overlays.push_back([] {
    Panel panel;
    for (const char* item :
         {"Preferences", "Turn Display Off", "Reinitialize Display", "About...", "Exit"}) {
      panel.lines.push_back({{item, {}}});
    }
    panel.focus = 2;  // kept in view where the menu has to scroll
    panel.keys = "Up/Down: choose";
    return panel;
  });
  // Half blocks with a border need 128 + 2 = 130 columns, so 130 x 44 just has them and 100 x 30
  // falls back to braille. At 66 x 20 the width still allows 64 + 2, but the border is given up
  // for height; 66 x 22 keeps it.
  const struct {
    int columns, rows;
    bool braille;
    int inset;  // the border, when there is room for one
  } sizes[] = {{80, 24, true, 1},  {66, 22, true, 1},   {66, 20, true, 0},
               {100, 30, true, 1}, {130, 44, false, 1}, {200, 60, false, 1}};
  for (const auto& size : sizes) {
    const Canvas canvas = frontEnd.screen.Compose(size.columns, size.rows);
    EXPECT_TRUE(DotsOf(canvas, size.inset, size.inset, size.braille) == module)
        << size.columns << "x" << size.rows;
    std::string all;
    for (int y = 0; y < size.rows; ++y) all += canvas.Text(y) + "\n";
    EXPECT_NE(all.find("Reinitialize Display"), std::string::npos) << all;
    // The bottom row belongs to the key help, which is why braille needs 17 rows: 16 for the dots
    // and one more.
    EXPECT_EQ(canvas.Text(size.rows - 1), "Up/Down: choose");
  }
  // Without a border, braille still fits 64 x 17.
  EXPECT_TRUE(DotsOf(frontEnd.screen.Compose(64, 17), 0, 0, true) == module);

  const Canvas tiny = frontEnd.screen.Compose(40, 10);
  EXPECT_EQ(tiny.Text(0), "The terminal is 40x10;");
  EXPECT_EQ(tiny.Text(1), "the module needs 64x17.");
  frontEnd.screen.overlays.clear();
  frontEnd.app.main.Unload();
}

TEST_F(ConsoleFrontEndTest, WithoutATerminalABoxThatComesBackIsCountedNotRepeated) {
  ::testing::internal::CaptureStderr();
  // The two texts alternate, so repeats have to be counted per box and not just against the
  // previous one. Six calls give two lines at once and two counts of 2.
  for (int i = 0; i < 3; ++i) {
    frontEnd.boxes.Show("port 0x378 failed", "Error", MessageButtons::kOk, MessageIcon::kError);
    frontEnd.boxes.Show("port 0x37A failed", "Error", MessageButtons::kOk, MessageIcon::kError);
  }
  frontEnd.boxes.log.WriteRepeats();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Error] (x) port 0x378 failed\n"
            "[Error] (x) port 0x37A failed\n"
            "[Error] (x) port 0x378 failed (2 more times)\n"
            "[Error] (x) port 0x37A failed (2 more times)\n");
}

TEST(ConsoleLoop, WakesOnlyForTicksOnAGridThatDoesNotDrift) {
  ConsoleLoop loop;
  loop.RestartTimer(std::chrono::milliseconds(3));
  int ticks = 0;
  const auto start = ConsoleLoop::Clock::now();
  std::vector<ConsoleLoop::Clock::duration> at;
  loop.SetTick([&] {
    ++ticks;
    at.push_back(ConsoleLoop::Clock::now() - start);
  });
  loop.RunUntil([&] { return ticks == 30; }, [](int) {});
  EXPECT_EQ(loop.TicksRun(), 30u);
  // One wake-up per tick; a wait that ends a hair early may add one more now and then.
  EXPECT_LE(loop.Wakeups(), 2 * loop.TicksRun());
  // Each tick is due at a multiple of the period, never before it.
  for (std::size_t i = 0; i < at.size(); ++i) {
    // The first tick may not come before 3 ms and the thirtieth not before 90 ms. Lateness is not
    // tested, so a busy machine does not fail here.
    EXPECT_GE(at[i], std::chrono::milliseconds(3) * static_cast<int>(i + 1)) << i;
  }
}

TEST(ConsoleLoop, TicksSlowerThanTheirPeriodStillLetTheStopThrough) {
  // Each tick takes three periods; a stop asked for during the first one must end the loop
  // before a second tick starts.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ConsoleLoop loop(fds[0]);
  loop.RestartTimer(std::chrono::milliseconds(1));
  int ticks = 0;
  loop.SetTick([&] {
    if (++ticks == 1) {
      ASSERT_EQ(write(fds[1], "x", 1), 1);
    }
    // Sleeping 3 ms at a 1 ms period leaves the next tick overdue, so the loop finds a tick and a
    // stop waiting together.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  });
  // 50 is a backstop: if the stop were missed, the loop would still end and the count below would
  // fail instead of the test hanging.
  loop.RunUntil([&] { return ticks == 50; }, [](int) {});
  EXPECT_TRUE(loop.Stopped());
  EXPECT_EQ(ticks, 1);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace lumeroth::console
