/*
 * Drives the program's shell from start-up to close on a rig of fakes, calling the form, timer and
 * menu handlers directly, then reading the ordered log, the values on the wire and the boxes
 * shown. Taking the log or the bytes also empties them, so a test takes them once after start-up
 * to look only at what follows. Two rules run through the tests: a tick does nothing before the
 * counters are open or while a box is open, and a close requested in the middle of a step waits
 * for that step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app_support/failure_report.h"
#include "tests/shell/shell_rig.h"

namespace lumeroth::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// One frame is 1056 values on the wire, however much or little text it shows.
constexpr std::size_t kFrameBytes = 8 * 132;

// Tells a tray record that was never filled from one that names an icon.
bool AllZero(const NotifyRecord& record) {
  return std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; });
}

TEST(Startup, RunsEachStepInOrderAndLeavesTheDisplayOn) {
  ShellRig rig;
  rig.app.info.lRefreshTime = 55;  // whatever a previous run applied
  rig.app.info.iEnableCPUIcon = 0;
  rig.app.info.iFillGraph = 0;

  rig.app.main.Form_Load();

  // Instance check, tray icon, counters, font (read from the executable's folder), then
  // the display: initialisation and brightness on the wire.
  EXPECT_THAT(rig.TakeLog(), ElementsAre("PrevInstance", "Shell_NotifyIconA 0", "PdhVbOpenQuery",
                                         "AppPath", "wire"));
  EXPECT_EQ(rig.TakeBytes(), SwitchOnBytes());
  EXPECT_TRUE(rig.display.On());
  EXPECT_EQ(rig.display.Brightness(), 15);
  EXPECT_THAT(rig.display.Violations(), IsEmpty());
  EXPECT_EQ(rig.app.vfd.lPortAddress, 888);
  EXPECT_TRUE(rig.app.vfd.bDisplayOn);

  // The 55, 0 and 0 set before the start are gone, which shows that Form_Load writes all three
  // settings itself.
  EXPECT_EQ(rig.app.info.lRefreshTime, 1000);
  EXPECT_EQ(rig.app.info.iEnableCPUIcon, 1);
  EXPECT_EQ(rig.app.info.iFillGraph, 1);
  EXPECT_TRUE(rig.app.info.bCountersOpen);
  // A set pixel of the digit 1 shows that the font file was really read into the table.
  EXPECT_TRUE(rig.app.info.FontTable.Get('1', 0, 2));
  EXPECT_EQ(rig.app.tray.TrayData.hIcon, rig.app.icons.imgVFD(0).Handle());
  EXPECT_EQ(rig.timer.Interval(), 1000);
  // The timer already has the interval asked for, so start-up does not set it again.
  EXPECT_THAT(rig.timer.intervalsSet, IsEmpty());
  EXPECT_THAT(rig.boxes.boxes, IsEmpty());
}

TEST(Startup, OtherStartValuesAreTheSettingsTheTimerAndTheBrightnessOfEverySwitchOn) {
  ShellRig rig;
  rig.app.main.start = {.refreshTime = 250, .enableCPUIcon = 0, .fillGraph = 0, .brightness = 4};
  rig.app.main.Form_Load();

  EXPECT_EQ(rig.app.info.lRefreshTime, 250);
  EXPECT_EQ(rig.app.info.iEnableCPUIcon, 0);
  EXPECT_EQ(rig.app.info.iFillGraph, 0);
  EXPECT_THAT(rig.timer.intervalsSet, ElementsAre(250));
  EXPECT_EQ(rig.app.tray.TrayData.hIcon, rig.app.icons.Icon().Handle());  // not a level
  EXPECT_EQ(rig.display.Brightness(), 4);

  // Preferences opens on them.
  rig.app.main.mnuPreferences_Click();
  const fake::FakeDialog* preferences = rig.dialogs.Open("Preferences");
  ASSERT_NE(preferences, nullptr);
  EXPECT_EQ(preferences->Text(preferences_control::kRefreshTime), "250");
  EXPECT_EQ(preferences->Check(preferences_control::kEnableCPUIcon), 0);
  EXPECT_EQ(preferences->Check(preferences_control::kFillGraph), 0);

  // Every way the display is switched on again keeps the level.
  rig.app.main.mnuStartStop_Click();
  // The first click switched the display off; this one switches it on, and the level has to be
  // sent again.
  rig.app.main.mnuStartStop_Click();
  EXPECT_EQ(rig.display.Brightness(), 4);
  rig.app.main.mnuReload_Click();
  EXPECT_TRUE(rig.display.On());
  EXPECT_EQ(rig.display.Brightness(), 4);
  std::vector<std::uint16_t> bytes = rig.TakeBytes();
  // Level 15 is 0x40 and each level below it adds one, so level 4 is 0x40 + 11 = 0x4B. It is sent
  // three times: at the start, at the second Start/Stop click and at the reload.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), Cmd(0x40 + 15 - 4)), 3);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), Cmd(0x40)), 3);  // initialisation only
  EXPECT_THAT(rig.display.Violations(), IsEmpty());
}

TEST(Startup, ARefreshTimeBeyondTheTimersLongestStartsAtItsLongest) {
  ShellRig rig({.timerMaximum = 60000});
  rig.app.main.start.refreshTime = 90000;
  rig.app.main.Form_Load();
  // The 90000 asked for is cut to the 60000 this timer allows, and the interval is set once, not
  // first to the longer value.
  EXPECT_THAT(rig.timer.intervalsSet, ElementsAre(60000));
}

TEST(Startup, MissingFontIsReportedOnceAndTheProgramRunsOn) {
  const std::filesystem::path empty =
      std::filesystem::path(testing::TempDir()) / "lumeroth_no_font";
  std::filesystem::create_directories(empty);
  ShellRig rig({.appPath = empty.string()});
  rig.app.main.Form_Load();

  // The box falls between reading the folder and the first use of the wire: the font failure is
  // reported where it happens, and the display is still started afterwards.
  EXPECT_THAT(rig.TakeLog(), ElementsAre("PrevInstance", "Shell_NotifyIconA 0", "PdhVbOpenQuery",
                                         "AppPath", "box Error", "wire"));
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  const fake::ShownBox& box = rig.boxes.boxes[0];
  // Only the start is compared, so the description after the number may vary.
  EXPECT_THAT(box.text, ::testing::StartsWith("An error has occured: \r\n53 - "));
  EXPECT_EQ(box.title, "Error");
  EXPECT_EQ(box.icon, MessageIcon::kError);
  EXPECT_EQ(box.buttons, MessageButtons::kOk);
  EXPECT_EQ(rig.TakeBytes(), SwitchOnBytes());

  // Blank text, but the ticks go on composing and sending.
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_EQ(rig.TakeBytes().size(), kFrameBytes);
  EXPECT_EQ(rig.boxes.boxes.size(), 1u);
}

TEST(Startup, SecondInstanceShowsTheNoticeAndEndsWithoutTouchingAnything) {
  ShellRig rig({.previousInstance = true});
  // A tick while the notice is open does nothing: the counters are not open.
  rig.boxes.whileOpen = [&](const fake::ShownBox&) { rig.app.main.tmrOneSecond_Timer(); };

  rig.app.main.Form_Load();

  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes.boxes[0].text, "A previous instance of this application is already running.");
  EXPECT_EQ(rig.boxes.boxes[0].title, "Lumeroth");
  EXPECT_EQ(rig.boxes.boxes[0].icon, MessageIcon::kError);
  EXPECT_EQ(rig.boxes.boxes[0].buttons, MessageButtons::kOk);

  const std::vector<std::string> log = rig.TakeLog();
  EXPECT_THAT(log, Not(Contains("wire")));
  EXPECT_THAT(log, Not(Contains("Shell_NotifyIconA 0")));
  EXPECT_EQ(log.front(), "PrevInstance");
  EXPECT_EQ(log[1], "box Lumeroth");
  EXPECT_EQ(log.back(), "DestroyMainWindow");
  EXPECT_EQ(rig.display.PortWrites(), 0u);
  // The tick made inside the notice collected nothing.
  EXPECT_EQ(rig.perf.collections, 0);
  // The removal names no icon: the record was never filled.
  ASSERT_EQ(rig.notifyIcon.calls.size(), 1u);
  // The removal is sent although no icon was ever added: closing goes through this step even when
  // start-up stopped early.
  EXPECT_EQ(rig.notifyIcon.calls[0].message, notify_message::kDelete);
  EXPECT_TRUE(AllZero(rig.notifyIcon.calls[0].record));
  EXPECT_TRUE(rig.iconHandles.icons.empty());
  EXPECT_TRUE(rig.window.destroyed);
  EXPECT_EQ(rig.app.forms.Count(), 0u);
}

TEST(Shutdown, SwitchesOffReleasesRemovesAndClosesEveryWindowInOrder) {
  ShellRig rig;
  rig.app.main.Form_Load();
  rig.app.main.mnuPreferences_Click();
  rig.app.main.mnuAbout_Click();
  rig.dialogs.Open("Preferences")->Paste("txtRefreshTime", "250");  // not applied
  rig.TakeLog();
  rig.TakeBytes();

  rig.app.main.mnuExit_Click();

  // The order matters: the display is switched off first, then the counters and the tray icon are
  // released, the dialogs go in the order they were opened, and the main window is destroyed last.
  EXPECT_THAT(rig.TakeLog(), ElementsAre("wire", "PdhCloseQuery", "Shell_NotifyIconA 2",
                                         "DestroyDialog Preferences",
                                         "DestroyDialog About Lumeroth", "DestroyMainWindow"));
  EXPECT_EQ(rig.TakeBytes(), (std::vector<std::uint16_t>{Cmd(0x20), Cmd(0x00)}));
  EXPECT_FALSE(rig.display.On());
  EXPECT_FALSE(rig.app.info.bCountersOpen);
  EXPECT_EQ(rig.notifyIcon.calls.back().record[12], 0);  // uFlags 0
  EXPECT_TRUE(rig.iconHandles.icons.empty());            // the icon holder unloaded
  EXPECT_EQ(rig.app.forms.Count(), 0u);
  // The 250 typed into the open Preferences window is dropped with it; closing does not apply
  // pending input.
  EXPECT_EQ(rig.app.info.lRefreshTime, 1000);
  EXPECT_THAT(rig.boxes.boxes, IsEmpty());

  // Closing the window again, or a late tick, does nothing more.
  rig.app.main.Unload();
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_THAT(rig.TakeLog(), IsEmpty());
}

TEST(Shutdown, ExitWhileTheDisplayIsOffSendsNoSwitchOff) {
  ShellRig rig;
  rig.app.main.Form_Load();
  rig.app.main.mnuStartStop_Click();
  rig.TakeBytes();
  rig.TakeLog();

  rig.app.main.mnuExit_Click();

  // The Start/Stop click already sent the switch-off, so Exit has nothing left to send.
  EXPECT_THAT(rig.TakeBytes(), IsEmpty());
  EXPECT_THAT(rig.TakeLog(), Not(Contains("wire")));
  EXPECT_TRUE(rig.window.destroyed);
}

TEST(Tick, RefreshesTheScreenAndSkipsOnlyTheTransferWhileTheDisplayIsOff) {
  ShellRig rig;
  rig.app.main.tmrOneSecond_Timer();  // before start-up: nothing at all
  EXPECT_EQ(rig.perf.collections, 0);
  EXPECT_EQ(rig.display.PortWrites(), 0u);

  rig.app.main.Form_Load();
  rig.TakeBytes();
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_EQ(rig.perf.collections, 1);
  EXPECT_EQ(rig.TakeBytes().size(), kFrameBytes);
  EXPECT_THAT(rig.display.Violations(), IsEmpty());

  rig.app.main.mnuStartStop_Click();
  rig.TakeBytes();
  rig.app.main.tmrOneSecond_Timer();
  // Sampling goes on while the display is off; only the sending stops.
  EXPECT_EQ(rig.perf.collections, 2);
  EXPECT_THAT(rig.TakeBytes(), IsEmpty());
}

TEST(Tick, HeldWhileADisplayDriverBoxIsOpen) {
  ShellRig rig;
  rig.port.failing = true;
  int ticksTried = 0;
  rig.boxes.whileOpen = [&](const fake::ShownBox&) {
    ++ticksTried;
    rig.app.main.tmrOneSecond_Timer();
  };

  // Every port write of the switch-on fails and is reported while the counters are open.
  rig.app.main.Form_Load();
  // Each failed write opens one box, and each box tries one tick, so 212 is the number of port
  // writes in a switch-on. The figure has to change whenever that sequence does.
  EXPECT_EQ(ticksTried, 212);
  EXPECT_EQ(rig.perf.collections, 0);

  // The same from a menu command, and the hold ends with the box.
  rig.app.main.mnuReload_Click();
  EXPECT_EQ(rig.perf.collections, 0);
  rig.port.failing = false;
  rig.boxes.whileOpen = nullptr;
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_EQ(rig.perf.collections, 1);

  // And from an earlier tick whose frame could not be sent.
  rig.port.failing = true;
  rig.boxes.whileOpen = [&](const fake::ShownBox&) { rig.app.main.tmrOneSecond_Timer(); };
  rig.app.main.tmrOneSecond_Timer();
  // The outer tick collected once, from 1 to 2, before its frame failed. The ticks tried inside
  // the boxes added nothing, or the count would be higher.
  EXPECT_EQ(rig.perf.collections, 2);
}

TEST(Tick, AFailureIsReportedAndTheTicksGoOn) {
  ShellRig rig;
  rig.app.main.Form_Load();
  // The failure stays set, so each tick that reads the clock meets it again until it is reset
  // below.
  rig.clock.failure = Failure(5, "Invalid procedure call or argument");
  int ticksDuringReport = 0;
  rig.boxes.whileOpen = [&](const fake::ShownBox&) {
    // The same failure would come back on every tick; one report on screen is enough.
    ++ticksDuringReport;
    // Without the hold this inner tick would fail too and open a box inside the box, and so on
    // without end.
    rig.app.main.tmrOneSecond_Timer();
  };

  rig.app.main.tmrOneSecond_Timer();
  rig.app.main.tmrOneSecond_Timer();

  // Two outer ticks give two reports: a failure neither stops later ticks nor is silenced after
  // its first report.
  ASSERT_EQ(rig.boxes.boxes.size(), 2u);
  EXPECT_EQ(rig.boxes.boxes[0].text,
            "An error has occured: \r\n5 - Invalid procedure call or argument");
  EXPECT_EQ(rig.boxes.boxes[0].title, "Error");
  EXPECT_EQ(rig.boxes.boxes[0].icon, MessageIcon::kError);
  EXPECT_EQ(ticksDuringReport, 2);

  rig.clock.failure.reset();
  rig.TakeBytes();
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_EQ(rig.TakeBytes().size(), kFrameBytes);
}

// A close asked for inside a box or the menu (a signal, Exit, the last of --ticks) ends what
// is open, waits for the step it interrupted and is carried out then: nothing starts after it,
// and the switch-off is the last thing on the wire.
struct CloseInside {
  const char* name;
  // Without the font, Form_Load opens its Error box before the display is touched, which gives the
  // close an early place to arrive.
  bool withFont;
  // Runs the whole scenario, start-up included, and sets up where the close is requested.
  std::function<void(ShellRig&)> act;
  // Switch-on commands (0x5F) and brightness commands (0x40, one of them the
  // initialisation's) on the wire; a switch-off last when any was sent.
  int switchOns;
  int brightnessCommands;
};

TEST(Close, AskedForInsideABoxOrTheMenuWaitsForTheStepAndNothingStartsAfter) {
  // Makes every box shown from now on request a close while it is still open, that is, from inside
  // the step that opened it.
  const auto closeInBox = [](ShellRig& rig) {
    rig.boxes.whileOpen = [&rig](const fake::ShownBox&) { rig.app.main.Unload(); };
  };
  const std::vector<CloseInside> cases = {
      {"the font's Error box", false,
       [&](ShellRig& rig) {
         closeInBox(rig);
         rig.app.main.Form_Load();
       },
       0, 0},
      {"a tick inside the font's box, the last of a scripted run", false,
       [&](ShellRig& rig) {
         rig.boxes.whileOpen = [&rig](const fake::ShownBox&) {
           // This tick is held by the open box and must leave no trace; the Exit after it is what
           // requests the close.
           rig.app.main.tmrOneSecond_Timer();
           rig.app.main.mnuExit_Click();
         };
         rig.app.main.Form_Load();
       },
       0, 0},
      {"a driver box of the initialisation's first byte", true,
       [&](ShellRig& rig) {
         // The interrupted initialisation is completed, which puts its single 0x40 on the wire,
         // but setting the level and switching on are not started. Hence the expected 0 and 1.
         rig.port.failAt = 2;  // the data write of the first byte
         closeInBox(rig);
         rig.app.main.Form_Load();
       },
       0, 1},
      {"a driver box in the middle of a frame", true,
       [&](ShellRig& rig) {
         rig.app.main.Form_Load();
         // The rig counts writes from its construction, so those of start-up are added to reach a
         // point inside the frame. Start-up ran through, which gives one switch-on and two 0x40,
         // the second being level 15.
         rig.port.failAt = rig.port.writes + 1003;  // inside a byte's transfer
         closeInBox(rig);
         rig.app.main.tmrOneSecond_Timer();
       },
       1, 2},
      {"the tray menu, Reinitialize chosen as the close came", true,
       [&](ShellRig& rig) {
         rig.app.main.Form_Load();
         rig.popupMenu.choose = [&rig](const fake::PopupShown&) {
           rig.app.main.Unload();
           // The menu still returns a choice after the close was requested. If it were carried
           // out, the reload would raise both counts above 1 and 2.
           return menu_id::kReload;
         };
         rig.app.main.TrayCallback(tray_event::kRightButtonUp);
       },
       1, 2},
  };
  const std::filesystem::path noFont =
      std::filesystem::path(testing::TempDir()) / "lumeroth_close_no_font";
  std::filesystem::create_directories(noFont);
  for (const CloseInside& c : cases) {
    SCOPED_TRACE(c.name);
    RigOptions options;
    if (!c.withFont) options.appPath = noFont.string();
    ShellRig rig(options);
    bool endedWhileOpen = false;
    // Records whether the main window still existed when the open loops were ended; ending them
    // after the window is destroyed would leave this false.
    rig.window.onEndModalLoops = [&] { endedWhileOpen = !rig.window.destroyed; };
    c.act(rig);

    EXPECT_TRUE(endedWhileOpen) << "the open box or menu was not ended first";
    EXPECT_TRUE(rig.window.destroyed);
    EXPECT_EQ(rig.app.forms.Count(), 0u);
    const std::vector<std::string> log = rig.TakeLog();
    const auto ended = std::find(log.begin(), log.end(), "EndModalLoops");
    const auto shutdown = std::find(log.begin(), log.end(), "PdhCloseQuery");
    // If "EndModalLoops" were missing from the log, its position would be the end of the log and
    // could not come first, so this also proves that it was called.
    EXPECT_LT(ended, shutdown);
    EXPECT_EQ(log.back(), "DestroyMainWindow");
    const std::vector<std::uint16_t> bytes = rig.TakeBytes();
    EXPECT_FALSE(rig.display.On());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), Cmd(0x5F)), c.switchOns);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), Cmd(0x40)), c.brightnessCommands);
    // With no brightness command expected, the initialisation never ran and there is no switch-off
    // to look for. Otherwise its two commands must be the very last values on the wire.
    if (c.brightnessCommands > 0) {
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(std::vector<std::uint16_t>(bytes.end() - 2, bytes.end()),
                (std::vector<std::uint16_t>{Cmd(0x20), Cmd(0x00)}));
    }
  }
}

TEST(ErrorReport, ShowsNumberAndDescriptionOnTheirOwnLine) {
  fake::RecordingMessageBoxes boxes;
  // RunHandler catches the failure and turns it into a box. The number is shown as a signed
  // decimal, so the system code 0x80070002 appears as -2147024894.
  RunHandler(boxes, [] { throw Failure(-2147024894, "The system cannot find the file"); });
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "An error has occured: \r\n-2147024894 - The system cannot find the file");
}

}  // namespace
}  // namespace lumeroth::test
