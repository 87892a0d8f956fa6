#include "frontends/console/console_front_end.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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
  ConsoleFrontEnd frontEnd{
      {display, &display, clock, perf, instance, environment, shellOpen, false}};
};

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
  frontEnd.AfterTick([&] {
    if (++ticks == 1) firstFrame = display.Picture();
    trayShownWhileRunning = frontEnd.screen.trayShown;
    tip = frontEnd.screen.trayTip;
    levelOne =
        frontEnd.screen.trayImage != nullptr &&
        frontEnd.screen.trayImage->small.pixels == frontEnd.app.icons.LevelImage(1).small.pixels;
    if (ticks == 2) frontEnd.app.main.mnuExit_Click();
  });
  frontEnd.Run();

  EXPECT_EQ(ticks, 2);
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

}  // namespace
}  // namespace lumeroth::console
