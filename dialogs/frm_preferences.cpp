/*
 * Moves the preferences between the shared settings and the dialog's controls. Form_Load copies
 * the settings in; edits then live only in the controls until cmdApply_Click reads them back,
 * clamps the interval through RefreshInterval, and updates the settings, the timer and the tray
 * icon. OK applies and then unloads, while Cancel and the close box just unload. Events arrive by
 * control name, and RunHandler wraps each handler. Since a message box can let the dialog close,
 * code that uses the window after one checks Window() again.
 */
#include "dialogs/frm_preferences.h"

#include <string>

#include "app_support/failure_report.h"
#include "dialogs/leading_number.h"
#include "monitor/system_info.h"
#include "platform/message_box.h"
#include "platform/numeric.h"
#include "platform/timer.h"
#include "tray/frm_icon.h"
#include "tray/system_tray.h"

namespace lumeroth {
namespace {

namespace control = preferences_control;

constexpr std::int16_t kKeyDiscarded = 0;
constexpr std::int16_t kKeyBackspace = 8;
constexpr std::int16_t kKeyDigitZero = 48;
constexpr std::int16_t kKeyDigitNine = 57;
// Apply shows the level icon only for this check state; with another value the tray gets the
// form's icon.
constexpr std::int16_t kChecked = 1;
constexpr std::int32_t kShortestInterval = 1;

ControlSpec Control(const char* name, ControlKind kind, std::string caption, TwipsRect rect,
                    const char* parent) {
  ControlSpec layout;
  layout.name = name;
  layout.kind = kind;
  layout.caption = std::move(caption);
  layout.rect = rect;
  layout.parent = parent;
  return layout;
}

}  // namespace

// With a maximum of 65535, 2.5 gives 2 (ties go to even), 0.5 rounds to 0 and is raised to 1, and
// 70000 gives 65535.
std::int32_t RefreshInterval(double value, std::int32_t maximumInterval) {
  // A maximum below 1 is raised to 1, so the two limits never cross.
  const std::int32_t longest =
      maximumInterval < kShortestInterval ? kShortestInterval : maximumInterval;
  const double rounded = numeric::RoundHalfEven(value);
  // Written as a negation so that NaN, which fails every comparison, also ends at the shortest
  // interval.
  if (!(rounded >= kShortestInterval)) return kShortestInterval;
  // Compared as doubles before the conversion: LeadingNumber can return infinity, which has no
  // 32-bit value and must stop here.
  if (rounded >= static_cast<double>(longest)) return longest;
  return numeric::RoundToInt32(rounded);
}

DialogSpec frmPreferences::Layout(const IconImage& windowIcon) {
  DialogSpec layout;
  layout.caption = "Preferences";
  layout.clientWidth = 5055;
  layout.clientHeight = 4215;
  layout.icon = &windowIcon;
  // Each rectangle is relative to the control's parent, an empty parent meaning the window itself.
  // The option button's {120, 240} therefore lies inside the frame placed at {240, 480} on the
  // tab.
  layout.controls = {
      Control(control::kTab, ControlKind::kTabControl, "General", {0, 0, 5055, 3615}, ""),
      Control(control::kDisplayModeFrame, ControlKind::kFrame, "Display Mode",
              {240, 480, 4575, 615}, control::kTab),
      Control(control::kDisplayMode, ControlKind::kOptionButton, "CPU Histogram",
              {120, 240, 2175, 255}, control::kDisplayModeFrame),
      Control(control::kRefreshTimeLabel, ControlKind::kLabel,
              "Refresh Time (ms):", {360, 1245, 1335, 255}, control::kTab),
      Control(control::kRefreshTime, ControlKind::kTextBox, "", {1800, 1200, 2055, 285},
              control::kTab),
      Control(control::kEnableCPUIcon, ControlKind::kCheckBox,
              "Enable CPU Usage icon in system tray.", {360, 1680, 3615, 255}, control::kTab),
      Control(control::kCPUIconNote, ControlKind::kLabel,
              "This option uses some system resources itself.  It is not recommended if the "
              "refresh interval is set below 100ms.",
              {630, 1905, 4095, 375}, control::kTab),
      Control(control::kFillGraph, ControlKind::kCheckBox, "Fill histogram graph.",
              {360, 2520, 3375, 255}, control::kTab),
      Control(control::kFillGraphNote, ControlKind::kLabel,
              "This option determines whether the histogram will be a standard line graph, or "
              "filled.  A filled graph looks better but does not show as much resolution.",
              {630, 2745, 4095, 615}, control::kTab),
      Control(control::kOk, ControlKind::kPushButton, "OK", {1080, 3720, 1215, 375}, ""),
      Control(control::kCancel, ControlKind::kPushButton, "Cancel", {2400, 3720, 1215, 375}, ""),
      Control(control::kApply, ControlKind::kPushButton, "Apply", {3720, 3720, 1215, 375}, ""),
  };
  // Index 2 is the "CPU Histogram" option button; a control inserted before it in the list shifts
  // this index.
  layout.controls[2].selected = true;
  // Focus order differs from the list above: the three buttons come straight after the tab
  // control, before the fields on the tab.
  layout.focusOrder = {control::kTab,           control::kOk,          control::kCancel,
                       control::kApply,         control::kDisplayMode, control::kRefreshTime,
                       control::kEnableCPUIcon, control::kFillGraph};
  return layout;
}

frmPreferences::frmPreferences(modSystemInfo& info, Timer& timer, modSystemTray& tray,
                               frmIcon& icons, DialogToolkit& toolkit, MessageBoxes& boxes,
                               Forms& forms)
    : ModelessDialog(toolkit, boxes, forms, control::kOk),
      info_(info),
      timer_(timer),
      tray_(tray),
      icons_(icons) {}

frmPreferences::~frmPreferences() {
  Unload();
}

DialogSpec frmPreferences::BuildLayout() const {
  return Layout(icons_.OwnIcon());
}

// Reads the settings at load time, so edits dropped by an earlier Cancel do not reappear.
void frmPreferences::Form_Load() {
  Window()->SetText(control::kRefreshTime, std::to_string(info_.lRefreshTime));
  Window()->SetCheckState(control::kEnableCPUIcon, info_.iEnableCPUIcon);
  Window()->SetCheckState(control::kFillGraph, info_.iFillGraph);
}

// keyAscii is passed on by reference, so the text box handler's change reaches the caller.
void frmPreferences::KeyPress(std::string_view name, std::int16_t& keyAscii) {
  RunHandler(Boxes(), [&] {
    if (name == control::kRefreshTime) txtRefreshTime_KeyPress(keyAscii);
  });
}

void frmPreferences::LostFocus(std::string_view name) {
  RunHandler(Boxes(), [&] {
    if (name == control::kRefreshTime) txtRefreshTime_LostFocus();
  });
}

void frmPreferences::Click(std::string_view name) {
  RunHandler(Boxes(), [&] {
    if (name == control::kApply) {
      cmdApply_Click();
    } else if (name == control::kOk) {
      cmdOk_Click();
    } else if (name == control::kCancel) {
      cmdCancel_Click();
    }
  });
}

void frmPreferences::CloseBox() {
  RunHandler(Boxes(), [&] { cmdCancel_Click(); });
}

// Anything but digits and backspace becomes 0, including the minus sign (45) and the decimal point
// (46).
void frmPreferences::txtRefreshTime_KeyPress(std::int16_t& keyAscii) {
  const bool digit = keyAscii >= kKeyDigitZero && keyAscii <= kKeyDigitNine;
  if (!digit && keyAscii != kKeyBackspace) keyAscii = kKeyDiscarded;
}

// Empty text reads as 0 and brings up the box. A value such as 0.4 passes, and Apply later raises
// it to 1.
void frmPreferences::txtRefreshTime_LostFocus() {
  // Focus can also be lost once the window is gone, and then there is no text to check.
  if (!Window()) return;
  if (LeadingNumber(Window()->Text(control::kRefreshTime)) <= 0) {
    Boxes().Show(kRefreshTimeErrorText, kInputErrorTitle, MessageButtons::kOk,
                 MessageIcon::kExclamation);
    // The box lets other events run; the dialog may have been closed meanwhile.
    if (Window()) Window()->SetFocus(control::kRefreshTime);
  }
}

// Does its own clamping and does not rely on the LostFocus check: text without a leading number
// reads as 0 and is applied as 1 ms.
void frmPreferences::cmdApply_Click() {
  DialogWindow* window = Window();
  if (!window) return;
  info_.lRefreshTime =
      RefreshInterval(LeadingNumber(window->Text(control::kRefreshTime)), timer_.MaximumInterval());
  // The timer gets the clamped value just stored, so the setting and the running interval agree.
  timer_.SetInterval(info_.lRefreshTime);
  info_.iEnableCPUIcon = window->CheckState(control::kEnableCPUIcon);
  if (info_.iEnableCPUIcon == kChecked) {
    tray_.TrayChangeIcon(icons_.imgVFD(0));
    // The tray shows level 0 now; the composer changes it again as soon as the load differs.
    info_.iLastIcon = 0;
  } else {
    tray_.TrayChangeIcon(icons_.Icon());
  }
  info_.iFillGraph = window->CheckState(control::kFillGraph);
}

// The order matters: Apply reads the controls, which it can do only while the window is still
// there.
void frmPreferences::cmdOk_Click() {
  cmdApply_Click();
  Unload();
}

// Nothing has to be undone, because unapplied edits exist only in the controls.
void frmPreferences::cmdCancel_Click() {
  Unload();
}

}  // namespace lumeroth
