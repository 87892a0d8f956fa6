/*
 * Checks the two rules behind keyboard focus: NextInFocusOrder walks a list of names in either
 * direction, wraps at the ends and skips names its predicate refuses, and TakesFocus tells which
 * kinds of control can have the focus.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_toolkit.h"

namespace lumeroth {
namespace {

TEST(FocusOrder, TabAndShiftTabGoRoundTheOrderPassingOverWhatTakesNoFocus) {
  const std::vector<std::string> order = {"a", "b", "off", "c"};
  const auto takes = [](const std::string& name) { return name != "off"; };
  struct Case {
    std::string from;
    int step;
    std::optional<std::string> to;
  };
  // "off" cannot take the focus but still marks a place, so the step from it leads to "c". A name
  // not in the list enters at the end the step comes from: "a" forwards, "c" backwards.
  for (const Case& c :
       {Case{"a", 1, "b"}, Case{"b", 1, "c"}, Case{"c", 1, "a"}, Case{"a", -1, "c"},
        Case{"c", -1, "b"}, Case{"off", 1, "c"}, Case{"", 1, "a"}, Case{"elsewhere", -1, "c"}}) {
    EXPECT_EQ(NextInFocusOrder(order, c.from, c.step, takes), c.to) << c.from << " " << c.step;
  }
  // With no taker the search must end after one round.
  EXPECT_EQ(NextInFocusOrder(order, "a", 1, [](const std::string&) { return false; }),
            std::nullopt);
  EXPECT_EQ(NextInFocusOrder({}, "a", 1, takes), std::nullopt);
}

TEST(FocusOrder, ControlsThatTakeTheFocus) {
  for (ControlKind kind :
       {ControlKind::kTabControl, ControlKind::kOptionButton, ControlKind::kTextBox,
        ControlKind::kCheckBox, ControlKind::kPushButton}) {
    EXPECT_TRUE(TakesFocus(kind)) << static_cast<int>(kind);
  }
  for (ControlKind kind : {ControlKind::kLabel, ControlKind::kLinkLabel, ControlKind::kFrame,
                           ControlKind::kPictureBox}) {
    EXPECT_FALSE(TakesFocus(kind)) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace lumeroth
