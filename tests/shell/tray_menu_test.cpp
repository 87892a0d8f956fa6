/*
 * Drives the tray icon's behaviour through the whole program on fakes, from the mouse event packed
 * into an x coordinate to the dialog, menu command or port bytes that result. Events enter either
 * as twips through Form_MouseMove or as plain event numbers through TrayCallback. Each fixture
 * test starts with the form loaded and the display on. TakeLog and TakeBytes empty what they
 * return, so every check sees only the calls made since the previous take.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/shell/shell_rig.h"

namespace lumeroth::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(DecodeTrayEvent, TwipsToEventNumberRoundingTiesToEven) {
  struct Case {
    float x;
    std::int32_t dpi;
    std::int32_t event;
  };
  // One pixel is 1440 / dpi twips: 15 at 96 dpi, 12 at 120, 10 at 144 and 7.5 at 192. So 7731 / 15
  // = 515.4 gives 515, while the ties 515.5 and 514.5 go to the even neighbours 516 and 514.
  for (const Case& c : {Case{7725.0f, 96, 515}, Case{7755.0f, 96, 517}, Case{7680.0f, 96, 512},
                        Case{7731.0f, 96, 515}, Case{7732.5f, 96, 516}, Case{7717.5f, 96, 514},
                        Case{7762.5f, 96, 518}, Case{6180.0f, 120, 515}, Case{5150.0f, 144, 515},
                        Case{3862.5f, 192, 515}}) {
    EXPECT_EQ(DecodeTrayEvent(c.x, ScaleMode::kTwips, c.dpi), c.event) << c.x << " @ " << c.dpi;
  }
  // In pixel mode x already is the event number, so only the rounding applies.
  EXPECT_EQ(DecodeTrayEvent(516.5f, ScaleMode::kPixels, 96), 516);
  EXPECT_EQ(TrayEventToTwips(515, 96), 7725.0f);
  EXPECT_EQ(TrayEventToTwips(517, 120), 6204.0f);
}

struct TrayFixture : ::testing::Test {
  void SetUp() override {
    // Loading switches the display on and writes to the port; both records are dropped so that
    // start-up does not count in the tests.
    rig.app.main.Form_Load();
    rig.TakeLog();
    rig.TakeBytes();
  }
  ShellRig rig;
};

TEST_F(TrayFixture, LeftDoubleClickOpensAboutOnceAndLeavesTheWindowHidden) {
  rig.app.main.Form_MouseMove(0, 0, 7725.0f, 0.0f);
  EXPECT_THAT(rig.TakeLog(), ElementsAre("SetWindowStateNormal", "SetForegroundWindow",
                                         "CreateDialog About Lumeroth"));
  EXPECT_EQ(rig.dialogs.OpenCount("About Lumeroth"), 1);

  // With the box still open, a second double click brings it to the front instead of creating
  // another.
  rig.app.main.TrayCallback(tray_event::kLeftButtonDoubleClick);
  EXPECT_EQ(rig.dialogs.OpenCount("About Lumeroth"), 1);
  EXPECT_EQ(rig.dialogs.Open("About Lumeroth")->broughtToFront, 1);
  EXPECT_FALSE(rig.window.destroyed);
}

TEST_F(TrayFixture, OtherMouseEventsDoNothing) {
  for (const std::int32_t event :
       {tray_event::kMouseMove, tray_event::kLeftButtonDown, tray_event::kLeftButtonUp,
        tray_event::kRightButtonDown, tray_event::kRightButtonDoubleClick, 519, 520, 0}) {
    // At the rig's default 96 dpi, 15 twips per event number decode back to exactly that event.
    rig.app.main.Form_MouseMove(0, 0, static_cast<float>(event * 15), 0.0f);
  }
  EXPECT_THAT(rig.TakeLog(), IsEmpty());
  EXPECT_TRUE(rig.dialogs.dialogs.empty());
  EXPECT_THAT(rig.boxes.boxes, IsEmpty());
}

TEST_F(TrayFixture, RightButtonUpPopsTheMenuWithItsStateFromTheDisplay) {
  rig.app.main.TrayCallback(tray_event::kRightButtonUp);
  EXPECT_THAT(rig.TakeLog(), ElementsAre("SetForegroundWindow", "Popup"));
  ASSERT_EQ(rig.popupMenu.popups.size(), 1u);
  const fake::PopupShown& on = rig.popupMenu.popups[0];
  EXPECT_EQ(on.defaultId, menu_id::kPreferences);
  std::vector<std::string> captions;
  for (const MenuItem& item : on.items) captions.push_back(item.separator ? "-" : item.caption);
  EXPECT_THAT(captions, ElementsAre("Preferences", "-", "Turn Display Off", "Reinitialize Display",
                                    "-", "About...", "-", "Exit"));
  EXPECT_TRUE(on.items[3].enabled);

  // Switching the display off changes the next popup: item 2 offers to turn it on and item 3,
  // Reinitialize, is disabled. Items 1, 4 and 6 are separators, so the loop below skips them.
  rig.app.main.mnuStartStop_Click();
  rig.app.main.TrayCallback(tray_event::kRightButtonUp);
  const fake::PopupShown& off = rig.popupMenu.popups[1];
  EXPECT_EQ(off.items[2].caption, "Turn Display On");
  EXPECT_FALSE(off.items[3].enabled);
  for (const std::size_t i : {0u, 2u, 5u, 7u}) EXPECT_TRUE(off.items[i].enabled) << i;
}

TEST_F(TrayFixture, TheChosenItemRunsItsCommand) {
  rig.popupMenu.choose = [](const fake::PopupShown&) { return menu_id::kPreferences; };
  rig.app.main.TrayCallback(tray_event::kRightButtonUp);
  EXPECT_EQ(rig.dialogs.OpenCount("Preferences"), 1);

  rig.popupMenu.choose = [](const fake::PopupShown&) { return menu_id::kAbout; };
  rig.app.main.TrayCallback(tray_event::kRightButtonUp);
  EXPECT_EQ(rig.dialogs.OpenCount("About Lumeroth"), 1);

  rig.popupMenu.choose = [](const fake::PopupShown&) { return 0; };  // dismissed
  rig.app.main.TrayCallback(tray_event::kRightButtonUp);
  // Dismissing the menu runs no command, so the two dialogs opened above are still the only ones.
  EXPECT_EQ(rig.dialogs.dialogs.size(), 2u);

  rig.popupMenu.choose = [](const fake::PopupShown&) { return menu_id::kExit; };
  rig.app.main.TrayCallback(tray_event::kRightButtonUp);
  EXPECT_TRUE(rig.window.destroyed);
  // Exit also closes the Preferences, which were still open when it was chosen.
  EXPECT_EQ(rig.dialogs.OpenCount("Preferences"), 0);
}

TEST_F(TrayFixture, StartStopFollowsTheDisplayNotTheCaption) {
  // No menu has been shown yet, so the direction can only come from the display's state.
  rig.app.main.mnuStartStop_Click();
  EXPECT_EQ(rig.TakeBytes(), (std::vector<std::uint16_t>{Cmd(0x20), Cmd(0x00)}));
  EXPECT_FALSE(rig.app.vfd.bDisplayOn);

  rig.app.main.mnuStartStop_Click();
  EXPECT_EQ(rig.TakeBytes(), SwitchOnBytes());
  EXPECT_TRUE(rig.display.On());
}

TEST_F(TrayFixture, ReinitializeSwitchesOffThenInitialisesThenSetsBrightness) {
  rig.app.main.mnuReload_Click();
  // Two switch-off bytes come first, then the 53 of the switch-on sequence. Its last byte is 0x40
  // + 15 - level, hence 0x40 for level 15.
  std::vector<std::uint16_t> expected{Cmd(0x20), Cmd(0x00)};
  const std::vector<std::uint16_t> on = SwitchOnBytes();
  expected.insert(expected.end(), on.begin(), on.end());
  EXPECT_EQ(rig.TakeBytes(), expected);
  EXPECT_TRUE(rig.display.On());
  EXPECT_EQ(rig.display.Brightness(), 15);
  EXPECT_THAT(rig.display.Violations(), IsEmpty());
}

TEST_F(TrayFixture, AFailureInAMenuHandlerIsReportedAndTheProgramRunsOn) {
  // The throw happens while the menu is being shown, inside TrayCallback, which must turn it into
  // a box rather than let it escape.
  rig.popupMenu.choose = [](const fake::PopupShown&) -> std::int32_t {
    throw Failure(failure_number::kOverflow);
  };
  rig.app.main.TrayCallback(tray_event::kRightButtonUp);
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes.boxes[0].text, "An error has occured: \r\n6 - Overflow");
  EXPECT_EQ(rig.boxes.boxes[0].title, "Error");

  rig.popupMenu.choose = nullptr;
  rig.app.main.tmrOneSecond_Timer();
  // A full frame of 1056 port writes shows that the tick still draws after the failure.
  EXPECT_EQ(rig.TakeBytes().size(), 8u * 132u);
}

}  // namespace
}  // namespace lumeroth::test
