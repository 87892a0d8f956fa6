/*
 * Drives the Preferences dialog on a rig of fakes, from the menu click through typing, pasting and
 * focus changes to OK, Apply, Cancel and the close box, and checks which settings reach the
 * program, the timer and the tray icon. Text in the refresh box goes through LeadingNumber and
 * RefreshInterval before it becomes an interval, and those two are also tested alone at the limits
 * of their number types. The last test compares the dialog's static layout with a table and needs
 * no rig.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dialogs/frm_preferences.h"
#include "dialogs/leading_number.h"
#include "tests/shell/shell_rig.h"

namespace lumeroth::test {
namespace {

using ::testing::IsEmpty;

constexpr char kText[] = "txtRefreshTime";
constexpr char kIcon[] = "chkEnableCPUIcon";
constexpr char kFill[] = "chkFillGraph";

// Loads the main form before each test. The options go to the rig's constructor, so a derived
// fixture can change them before anything is loaded.
struct PreferencesTest : ::testing::Test {
  explicit PreferencesTest(RigOptions options = {}) : rig(options) {}
  void SetUp() override {
    rig.app.main.Form_Load();
    // Loading the form leaves log entries and bytes behind. Taking them here lets a test see only
    // what it causes itself.
    rig.TakeLog();
    rig.TakeBytes();
  }
  // Goes through the menu handler, so a call while the dialog is open returns that same dialog,
  // and a call after it has closed returns a new one.
  fake::FakeDialog& Open() {
    rig.app.main.mnuPreferences_Click();
    fake::FakeDialog* dialog = rig.dialogs.Open("Preferences");
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  std::int32_t TrayIcon() const { return rig.app.tray.TrayData.hIcon; }

  ShellRig rig;
};

TEST_F(PreferencesTest, OpensWithTheSettingsInForceAndTheFocusOnOk) {
  fake::FakeDialog& dialog = Open();
  EXPECT_TRUE(dialog.shown);
  EXPECT_EQ(dialog.Text(kText), "1000");
  EXPECT_EQ(dialog.Check(kIcon), 1);
  EXPECT_EQ(dialog.Check(kFill), 1);
  EXPECT_EQ(dialog.focus, "cmdOk");
  EXPECT_EQ(dialog.layout.icon, &rig.app.icons.OwnIcon());
}

TEST_F(PreferencesTest, OnlyDigitsAndBackspaceCanBeTyped) {
  fake::FakeDialog& dialog = Open();
  dialog.Type(kText, "a-.+ e\t\x16");
  EXPECT_EQ(dialog.Text(kText), "1000");
  // Three backspaces cut "1000" to "1"; then 5 and 7 are appended and the x between them is
  // dropped, which gives "157".
  dialog.Type(kText, "\b\b\b5x7");
  EXPECT_EQ(dialog.Text(kText), "157");
  EXPECT_THAT(rig.boxes.boxes, IsEmpty());
}

TEST_F(PreferencesTest, LeavingTheBoxWithoutAPositiveNumberComplainsAndTakesTheFocusBack) {
  fake::FakeDialog& dialog = Open();
  // Pasting gets past the key filter, so even "x" can reach the box. The check on leaving has to
  // catch what typing could not produce.
  for (const char* text : {"", "0", "000", "x"}) {
    rig.boxes.boxes.clear();
    dialog.Paste(kText, text);
    dialog.Focus(kIcon);
    ASSERT_EQ(rig.boxes.boxes.size(), 1u) << text;
    EXPECT_EQ(rig.boxes.boxes[0].text, "Please enter a positive number for the refresh time.");
    EXPECT_EQ(rig.boxes.boxes[0].title, "Input Error");
    EXPECT_EQ(rig.boxes.boxes[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(rig.boxes.boxes[0].buttons, MessageButtons::kOk);
    EXPECT_EQ(dialog.focus, kText) << text;
    EXPECT_EQ(dialog.Text(kText), text);  // nothing typed is lost
  }
  rig.boxes.boxes.clear();
  // The check asks only for a value above zero. 0.4 passes although it rounds to 0, and 1e12
  // passes although no timer can keep it; both are brought into range when they are applied.
  for (const char* text : {"007", "0.4", "1e12"}) {
    dialog.Paste(kText, text);
    dialog.Focus(kIcon);
    EXPECT_THAT(rig.boxes.boxes, IsEmpty()) << text;
    EXPECT_EQ(dialog.focus, kIcon);
  }
}

TEST_F(PreferencesTest, TicksGoOnWhileTheInputErrorIsOpen) {
  fake::FakeDialog& dialog = Open();
  const std::int32_t before = rig.perf.collections;
  // The callback runs while the message box is still open, so the tick happens inside the dialog's
  // own focus handling. One more collection shows that the tick did its work there.
  rig.boxes.whileOpen = [&](const fake::ShownBox&) { rig.app.main.tmrOneSecond_Timer(); };
  dialog.Paste(kText, "0");
  dialog.Focus(kIcon);
  EXPECT_EQ(rig.perf.collections, before + 1);
}

TEST_F(PreferencesTest, ApplyPutsEverySettingIntoForceAndLeavesTheDialogAsItIs) {
  // A level other than 0, so that the test can tell an untouched value from a reset one: switching
  // the icon off keeps the 3, switching it on again sets 0.
  rig.app.info.iLastIcon = 3;
  fake::FakeDialog& dialog = Open();
  dialog.Type(kText, "\b\b\b\b250");
  dialog.Toggle(kIcon);
  dialog.Toggle(kFill);
  // Drops whatever the edits logged, so the list below holds only the effects of Apply.
  rig.TakeLog();
  dialog.Click("cmdApply");

  EXPECT_EQ(rig.app.info.lRefreshTime, 250);
  EXPECT_EQ(rig.timer.Interval(), 250);
  EXPECT_EQ(rig.app.info.iEnableCPUIcon, 0);
  EXPECT_EQ(rig.app.info.iFillGraph, 0);
  EXPECT_EQ(TrayIcon(), rig.app.icons.Icon().Handle());
  EXPECT_EQ(rig.app.info.iLastIcon, 3);
  // The interval is set before the icon changes, and the fill setting causes no call at all. The 1
  // is the shell's modify message: the icon is replaced, not removed and added again.
  EXPECT_THAT(rig.TakeLog(), ::testing::ElementsAre("SetInterval 250", "Shell_NotifyIconA 1"));
  EXPECT_TRUE(dialog.open);
  EXPECT_EQ(dialog.Text(kText), "250");

  // While the icon is off the composer leaves the tray alone.
  rig.perf.values[kCPUCounterPath] = 95.0;
  // A load of 95 would choose another picture if the icon were on, so an unchanged handle shows
  // that the tick skipped it.
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_EQ(TrayIcon(), rig.app.icons.Icon().Handle());

  // Back on: level 0 at once, and the composer follows the load again from the next tick.
  dialog.Toggle(kIcon);
  dialog.Click("cmdApply");
  EXPECT_EQ(TrayIcon(), rig.app.icons.imgVFD(0).Handle());
  EXPECT_EQ(rig.app.info.iLastIcon, 0);
  // The counter still reads 95, which moves the icon from level 0 to level 5 in a single tick.
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_EQ(TrayIcon(), rig.app.icons.imgVFD(5).Handle());
}

TEST_F(PreferencesTest, OkAppliesAndClosesCancelAndTheCloseBoxDropTheEdits) {
  fake::FakeDialog& first = Open();
  first.Paste(kText, "500");
  first.Click("cmdApply");
  // Edits made after Apply, which Cancel must drop: 700 never arrives, and the fill setting keeps
  // its 1.
  first.Paste(kText, "700");
  first.Toggle(kFill);
  first.Click("cmdCancel");
  EXPECT_FALSE(first.open);
  EXPECT_EQ(rig.app.info.lRefreshTime, 500);  // what Apply did stays
  EXPECT_EQ(rig.app.info.iFillGraph, 1);

  fake::FakeDialog& second = Open();
  EXPECT_NE(&second, &first);
  // A new dialog is filled from the settings in force, so it shows the applied 500 and not the
  // abandoned 700.
  EXPECT_EQ(second.Text(kText), "500");
  second.Paste(kText, "900");
  second.PressCloseBox();
  EXPECT_FALSE(second.open);
  EXPECT_EQ(rig.app.info.lRefreshTime, 500);

  fake::FakeDialog& third = Open();
  third.Paste(kText, "42");
  third.Click("cmdOk");
  EXPECT_FALSE(third.open);
  EXPECT_EQ(rig.app.info.lRefreshTime, 42);
  EXPECT_EQ(rig.timer.Interval(), 42);
  EXPECT_EQ(rig.app.forms.Contains(rig.app.preferences), false);
}

TEST_F(PreferencesTest, ASecondOpenBringsTheOpenDialogForward) {
  fake::FakeDialog& dialog = Open();
  // An edit that has not been applied. If the second click built or refilled the dialog, the text
  // would be back at "1000".
  dialog.Paste(kText, "123");
  rig.app.main.mnuPreferences_Click();
  EXPECT_EQ(rig.dialogs.OpenCount("Preferences"), 1);
  EXPECT_EQ(dialog.broughtToFront, 1);
  EXPECT_EQ(dialog.Text(kText), "123");
}

TEST_F(PreferencesTest, ExitWhileTheInputErrorIsOpenClosesEverythingQuietly) {
  fake::FakeDialog& dialog = Open();
  // Exits from inside the input error, so the dialog is closed before its own focus handler gets
  // control back. The handler must then neither reopen anything nor show a second box. The title
  // test keeps the callback from exiting again if another box appears.
  rig.boxes.whileOpen = [&](const fake::ShownBox& box) {
    if (box.title == "Input Error") rig.app.main.mnuExit_Click();
  };
  dialog.Paste(kText, "");
  dialog.Focus(kIcon);
  EXPECT_FALSE(dialog.open);
  EXPECT_TRUE(rig.window.destroyed);
  EXPECT_EQ(rig.boxes.boxes.size(), 1u);
}

// Gives the timer a maximum of 60000, low enough for ordinary input to exceed it.
struct ShortTimerTest : PreferencesTest {
  ShortTimerTest() : PreferencesTest({.timerMaximum = 60000}) {}
};

TEST_F(ShortTimerTest, PastedTimesNeverStopOrOverflowTheTimer) {
  struct Case {
    const char* text;
    std::int32_t interval;
  };
  fake::FakeDialog& dialog = Open();
  // Values are rounded with ties to even, then held between 1 and the maximum. So 0.5 rounds to 0
  // and is raised to 1, 1.5 and 2.5 both give 2, and 60001 is cut to 60000. Text after the number
  // is ignored, as in "12abc", and text without a number counts as 0.
  for (const Case& c :
       {Case{"0.4", 1}, Case{"0.5", 1}, Case{"1.5", 2}, Case{"2.5", 2}, Case{"12abc", 12},
        Case{"1e12", 60000}, Case{"60000", 60000}, Case{"60001", 60000},
        Case{"99999999999999999999", 60000}, Case{"1e400", 60000}, Case{"-7", 1}, Case{"", 1},
        Case{"abc", 1}, Case{"1e-400", 1}}) {
    dialog.Paste(kText, c.text);
    // Apply still runs after the complaint about the box it takes the focus from, so "-7" is
    // reported and also sets an interval of 1.
    dialog.Click("cmdApply");
    EXPECT_EQ(rig.timer.Interval(), c.interval) << c.text;
    EXPECT_EQ(rig.app.info.lRefreshTime, c.interval) << c.text;
  }
  // The fake timer lists the intervals it had to refuse. An empty list means that the values were
  // corrected before they reached it.
  EXPECT_THAT(rig.timer.invalidIntervals, IsEmpty());
  // Leaving the box for Apply complains about the four that are not positive, and only that.
  ASSERT_EQ(rig.boxes.boxes.size(), 4u);
  for (const fake::ShownBox& box : rig.boxes.boxes) EXPECT_EQ(box.title, "Input Error");
}

// The range has to be settled while the value is still a double, since converting one outside the
// range of int32 is undefined. 2147483646.5 is a tie and goes to the even 2147483646, while NaN,
// which compares false with everything, ends at 1.
TEST(RefreshInterval, ClampsToWhatTheTimerCanKeep) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(RefreshInterval(1e12, kMax), kMax);
  EXPECT_EQ(RefreshInterval(2147483647.4, kMax), kMax);
  EXPECT_EQ(RefreshInterval(2147483646.5, kMax), 2147483646);
  EXPECT_EQ(RefreshInterval(std::numeric_limits<double>::infinity(), kMax), kMax);
  EXPECT_EQ(RefreshInterval(-std::numeric_limits<double>::infinity(), kMax), 1);
  EXPECT_EQ(RefreshInterval(std::nan(""), kMax), 1);
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
  struct Case {
    const char* text;
    double value;
  };
  // An exponent counts only when digits follow it, so "1e" and "1e+" are 1. D works as an exponent
  // letter like e, leading blanks are skipped, and a text that does not begin with a number is 0.
  for (const Case& c :
       {Case{"1000", 1000}, Case{"007", 7}, Case{"  42 ms", 42}, Case{"-3.5x", -3.5}, Case{"+8", 8},
        Case{".25", 0.25}, Case{"5.", 5}, Case{"1e3", 1000}, Case{"2D2", 200}, Case{"1e", 1},
        Case{"1e+", 1}, Case{"", 0}, Case{"-", 0}, Case{".", 0}, Case{"e5", 0}, Case{"abc12", 0}}) {
    EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
  }
  // Beyond a double's range: too large is infinite, too small is zero, however it is written.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Long enough to push a digit beyond a double's range by its position alone, without an
  // exponent.
  const std::string zeros(400, '0');
  struct Far {
    std::string text;
    double value;
  };
  // Digits and exponent must be weighed together. With 400 zeros after the point the 1 stands for
  // 1e-401, so e500 brings it back to 1e99 and e800 takes it to 1e399, which is infinite. In the
  // "1e9" and "1e-9" cases the exponent itself has 401 digits and fits no integer type.
  for (const Far& c :
       {Far{"1e999", kInf}, Far{"-1e999", -kInf}, Far{"1e-999", 0}, Far{"5000e-400", 0},
        Far{"0.0000000001e400", kInf}, Far{"1" + zeros, kInf}, Far{"0." + zeros + "1", 0},
        Far{"0." + zeros + "1e+5", 0}, Far{"0." + zeros + "1e500", 1e99},
        Far{"0." + zeros + "1e800", kInf}, Far{"1e9" + zeros, kInf}, Far{"1e-9" + zeros, 0},
        Far{"-0." + zeros + "1", 0}}) {
    // The message shows only the first 20 characters and the length, as some of these texts have
    // more than 400.
    EXPECT_EQ(LeadingNumber(c.text), c.value)
        << c.text.substr(0, 20) << " (" << c.text.size() << ")";
  }
  // Negative zero equals zero in the comparison above, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(LeadingNumber("-0." + zeros + "1")));
}

TEST(PreferencesLayout, KeepsTheGeometryAndTexts) {
  const IconImage icon{};
  const DialogSpec layout = frmPreferences::Layout(icon);
  EXPECT_EQ(layout.caption, "Preferences");
  EXPECT_EQ(layout.clientWidth, 5055);
  EXPECT_EQ(layout.clientHeight, 4215);
  ASSERT_EQ(layout.controls.size(), 12u);
  const ControlSpec& text = layout.controls[4];
  EXPECT_EQ(text.name, "txtRefreshTime");
  EXPECT_EQ(text.kind, ControlKind::kTextBox);
  EXPECT_EQ(text.parent, "tabPreferences");
  EXPECT_EQ(text.rect.x, 1800);
  EXPECT_EQ(text.rect.y, 1200);
  EXPECT_EQ(text.rect.width, 2055);
  EXPECT_EQ(text.rect.height, 285);
  EXPECT_EQ(layout.controls[2].parent, "fraDisplayMode");
  EXPECT_TRUE(layout.controls[2].selected);
  EXPECT_EQ(layout.controls[0].caption, "General");
  EXPECT_EQ(layout.controls[11].caption, "Apply");
  EXPECT_EQ(layout.controls[11].rect.x, 3720);
  // The frame and the three labels take no focus, which leaves eight of the twelve controls. The
  // tab control and the buttons come before the controls on the tab.
  EXPECT_THAT(
      layout.focusOrder,
      ::testing::ElementsAre("tabPreferences", "cmdOk", "cmdCancel", "cmdApply", "optDisplayMode",
                             "txtRefreshTime", "chkEnableCPUIcon", "chkFillGraph"));

  // Every control, top to bottom, in the default dialog font and left-aligned.
  struct Row {
    ControlKind kind;
    const char* parent;
    const char* caption;
    std::int32_t x, y, width, height;
  };
  // Positions are relative to the parent: the option button's 120, 240 counts from the corner of
  // its frame. The buttons are 1320 apart, their width of 1215 plus a gap of 105.
  const Row rows[] = {
      {ControlKind::kTabControl, "", "General", 0, 0, 5055, 3615},
      {ControlKind::kFrame, "tabPreferences", "Display Mode", 240, 480, 4575, 615},
      {ControlKind::kOptionButton, "fraDisplayMode", "CPU Histogram", 120, 240, 2175, 255},
      {ControlKind::kLabel, "tabPreferences", "Refresh Time (ms):", 360, 1245, 1335, 255},
      {ControlKind::kTextBox, "tabPreferences", "", 1800, 1200, 2055, 285},
      {ControlKind::kCheckBox, "tabPreferences", "Enable CPU Usage icon in system tray.", 360, 1680,
       3615, 255},
      {ControlKind::kLabel, "tabPreferences",
       "This option uses some system resources itself.  It is not recommended if the refresh "
       "interval is set below 100ms.",
       630, 1905, 4095, 375},
      {ControlKind::kCheckBox, "tabPreferences", "Fill histogram graph.", 360, 2520, 3375, 255},
      {ControlKind::kLabel, "tabPreferences",
       "This option determines whether the histogram will be a standard line graph, or filled.  "
       "A filled graph looks better but does not show as much resolution.",
       630, 2745, 4095, 615},
      {ControlKind::kPushButton, "", "OK", 1080, 3720, 1215, 375},
      {ControlKind::kPushButton, "", "Cancel", 2400, 3720, 1215, 375},
      {ControlKind::kPushButton, "", "Apply", 3720, 3720, 1215, 375},
  };
  ASSERT_EQ(std::size(rows), layout.controls.size());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const ControlSpec& control = layout.controls[i];
    EXPECT_EQ(control.kind, row.kind) << i;
    EXPECT_EQ(control.parent, row.parent) << i;
    EXPECT_EQ(control.caption, row.caption) << i;
    EXPECT_EQ(control.rect.x, row.x) << i;
    EXPECT_EQ(control.rect.y, row.y) << i;
    EXPECT_EQ(control.rect.width, row.width) << i;
    EXPECT_EQ(control.rect.height, row.height) << i;
    EXPECT_EQ(control.font.face, "") << i;
    EXPECT_EQ(control.font.points, 0) << i;
    EXPECT_FALSE(control.font.bold || control.font.underline) << i;
    EXPECT_EQ(control.align, TextAlign::kLeft) << i;
    EXPECT_FALSE(control.textColour.has_value()) << i;
    // Index 2 is the option button, the only control that starts out selected.
    EXPECT_EQ(control.selected, i == 2) << i;
  }
  EXPECT_EQ(layout.icon, &icon);
}

}  // namespace
}  // namespace lumeroth::test
