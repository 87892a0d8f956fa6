/*
 * Opens the About dialog through the main window's menu handler on a rig of fakes and checks its
 * texts, its link, its closing and its static layout. The behaviour tests load the main form
 * first, then act on the fake dialog that the rig finds by its caption. The layout test needs no
 * rig: it calls frmAbout::Layout directly and compares the result with a table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialogs/frm_about.h"
#include "tests/shell/shell_rig.h"

namespace lumeroth::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Clicks the menu item and returns the dialog now open under that caption. The reference stays
// usable after the dialog closes, which the tests that read open afterwards rely on.
fake::FakeDialog& OpenAbout(ShellRig& rig) {
  rig.app.main.mnuAbout_Click();
  fake::FakeDialog* dialog = rig.dialogs.Open("About Lumeroth");
  EXPECT_NE(dialog, nullptr);
  return *dialog;
}

TEST(About, ShowsTheVersionOfTheBuild) {
  // The second build has parts of one, two and three digits, which shows that they are joined by
  // dots without padding or cutting.
  for (const auto& [version, text] : {std::pair{ProgramVersion{1, 0, 0}, "Version 1.0.0"},
                                      std::pair{ProgramVersion{2, 13, 507}, "Version 2.13.507"}}) {
    ShellRig rig({.version = version});
    rig.app.main.Form_Load();
    fake::FakeDialog& dialog = OpenAbout(rig);
    EXPECT_EQ(dialog.Text("lblVersion"), text);
    EXPECT_EQ(dialog.focus, "cmdOk");
    // Before it loads, the label says only "Version".
    EXPECT_EQ(dialog.Control("lblVersion")->caption, "Version");
  }
}

TEST(About, TheLinkAsksTheShellOnEveryClickAndTheDialogStays) {
  ShellRig rig;
  rig.app.main.Form_Load();
  fake::FakeDialog& dialog = OpenAbout(rig);
  // The request is recorded even though the shell reports failure, so three clicks give three
  // entries and no message box.
  rig.shellOpen.result = false;  // a shell that cannot open it: nothing is said
  for (int i = 0; i < 3; ++i) dialog.Click("lblURL");
  EXPECT_THAT(rig.shellOpen.opened, ElementsAre(kHomePage, kHomePage, kHomePage));
  EXPECT_EQ(dialog.Text("lblURL"), kHomePage);
  EXPECT_TRUE(dialog.open);
  EXPECT_THAT(rig.boxes.boxes, IsEmpty());
}

TEST(About, OkAndTheCloseBoxCloseAndAReopenBuildsItAfresh) {
  ShellRig rig;
  rig.app.main.Form_Load();
  fake::FakeDialog& first = OpenAbout(rig);
  // This click finds the dialog already open and must not build another, so the count stays 1.
  rig.app.main.mnuAbout_Click();
  EXPECT_EQ(rig.dialogs.OpenCount("About Lumeroth"), 1);
  first.Click("cmdOk");
  EXPECT_FALSE(first.open);

  fake::FakeDialog& second = OpenAbout(rig);
  // The closed dialog's record still exists, so a different address proves that a new dialog was
  // built.
  EXPECT_NE(&second, &first);
  EXPECT_EQ(second.Text("lblVersion"), "Version 1.0.0");
  second.PressCloseBox();
  EXPECT_FALSE(second.open);
  EXPECT_FALSE(rig.app.forms.Contains(rig.app.about));
}

TEST(AboutLayout, KeepsTheGeometryTextsAndTheLinkStyle) {
  // The layout keeps pointers to these two images, so their addresses tell the form's icon from
  // the picture, and both must outlive the layout.
  const IconImage question{};
  const IconImage program{};
  const DialogSpec layout = frmAbout::Layout(question, program);
  EXPECT_EQ(layout.caption, "About Lumeroth");
  EXPECT_EQ(layout.clientWidth, 4335);
  EXPECT_EQ(layout.clientHeight, 2250);
  EXPECT_EQ(layout.icon, &question);
  // Fatal, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(layout.controls.size(), 6u);
  EXPECT_EQ(layout.controls[0].picture, &program);
  EXPECT_EQ(layout.controls[1].caption, "Lumeroth");
  EXPECT_EQ(layout.controls[1].font.face, "MS Sans Serif");
  EXPECT_EQ(layout.controls[1].font.points, 13.5);
  EXPECT_TRUE(layout.controls[1].font.bold);
  EXPECT_EQ(layout.controls[3].caption, "Noritake128x64 VFD 800 Support");
  const ControlSpec& url = layout.controls[4];
  EXPECT_EQ(url.kind, ControlKind::kLinkLabel);
  EXPECT_EQ(url.textColour, 0x0000FFu);
  EXPECT_TRUE(url.font.underline);
  EXPECT_EQ(url.font.points, 8.25);
  EXPECT_TRUE(url.pointingHand);
  EXPECT_EQ(url.align, TextAlign::kCentre);
  EXPECT_EQ(url.rect.y, 1320);
  EXPECT_EQ(layout.controls[5].caption, "Ok");
  EXPECT_EQ(layout.controls[5].rect.x, 1920);

  // Every control, top to bottom; each label centred within its width.
  struct Row {
    const char* name;
    ControlKind kind;
    const char* caption;
    FontSpec font;
    std::int32_t x, y, width, height;
  };
  // The rows are matched to the controls by index, so a control that moves in the layout must move
  // here too.
  const Row rows[] = {
      {"Picture1", ControlKind::kPictureBox, "", {}, 240, 240, 495, 495},
      {"lblTitle",
       ControlKind::kLabel,
       "Lumeroth",
       {"MS Sans Serif", 13.5, true, false},
       1080,
       120,
       3015,
       375},
      {"lblVersion", ControlKind::kLabel, "Version", {}, 1080, 480, 3015, 255},
      {"lblHardware",
       ControlKind::kLabel,
       "Noritake128x64 VFD 800 Support",
       {},
       1080,
       720,
       3015,
       255},
      {"lblURL",
       ControlKind::kLinkLabel,
       "https://github.com/lumeroth/lumeroth",
       {"MS Sans Serif", 8.25, false, true},
       1080,
       1320,
       3015,
       255},
      {"cmdOk", ControlKind::kPushButton, "Ok", {}, 1920, 1680, 1215, 375},
  };
  ASSERT_EQ(std::size(rows), layout.controls.size());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const ControlSpec& control = layout.controls[i];
    EXPECT_EQ(control.name, row.name);
    EXPECT_EQ(control.kind, row.kind) << row.name;
    EXPECT_EQ(control.caption, row.caption) << row.name;
    EXPECT_EQ(control.parent, "") << row.name;
    EXPECT_EQ(control.font.face, row.font.face) << row.name;
    EXPECT_EQ(control.font.points, row.font.points) << row.name;
    EXPECT_EQ(control.font.bold, row.font.bold) << row.name;
    EXPECT_EQ(control.font.underline, row.font.underline) << row.name;
    EXPECT_EQ(control.rect.x, row.x) << row.name;
    EXPECT_EQ(control.rect.y, row.y) << row.name;
    EXPECT_EQ(control.rect.width, row.width) << row.name;
    EXPECT_EQ(control.rect.height, row.height) << row.name;
    // Index 4 is lblURL, the one control with a text colour of its own and the pointing hand.
    EXPECT_EQ(control.textColour.has_value(), i == 4) << row.name;
    EXPECT_EQ(control.pointingHand, i == 4) << row.name;
    if (row.kind == ControlKind::kLabel || row.kind == ControlKind::kLinkLabel) {
      EXPECT_EQ(control.align, TextAlign::kCentre) << row.name;
    }
  }
}

}  // namespace
}  // namespace lumeroth::test
