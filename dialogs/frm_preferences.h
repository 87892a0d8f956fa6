// The Preferences dialog: edits the refresh interval, the CPU tray icon and the graph fill
// in its own controls and puts them into force only on Apply (or OK). One at most; a closed
// dialog is built afresh from the settings the next time it opens.
#pragma once

#include <cstdint>
#include <string_view>

#include "dialogs/modeless_dialog.h"

namespace lumeroth {

class MessageBoxes;
class Timer;
class frmIcon;
class modSystemInfo;
class modSystemTray;

namespace preferences_control {
inline constexpr char kTab[] = "tabPreferences";
inline constexpr char kDisplayModeFrame[] = "fraDisplayMode";
inline constexpr char kDisplayMode[] = "optDisplayMode";
inline constexpr char kRefreshTimeLabel[] = "lblRefreshTime";
inline constexpr char kRefreshTime[] = "txtRefreshTime";
inline constexpr char kEnableCPUIcon[] = "chkEnableCPUIcon";
inline constexpr char kCPUIconNote[] = "lblCPUIconNote";
inline constexpr char kFillGraph[] = "chkFillGraph";
inline constexpr char kFillGraphNote[] = "lblFillGraphNote";
inline constexpr char kOk[] = "cmdOk";
inline constexpr char kCancel[] = "cmdCancel";
inline constexpr char kApply[] = "cmdApply";
}  // namespace preferences_control

inline constexpr char kRefreshTimeErrorText[] =
    "Please enter a positive number for the refresh time.";
inline constexpr char kInputErrorTitle[] = "Input Error";

// The interval a refresh-time value puts into the timer: rounded (ties to even), at least
// 1 ms and at most what the timer can keep, so the timer neither stops nor overflows.
std::int32_t RefreshInterval(double value, std::int32_t maximumInterval);

class frmPreferences : public ModelessDialog {
 public:
  frmPreferences(modSystemInfo& info, Timer& timer, modSystemTray& tray, frmIcon& icons,
                 DialogToolkit& toolkit, MessageBoxes& boxes, Forms& forms);
  ~frmPreferences() override;

  // The window and its controls, for the toolkit to lay out.
  static DialogSpec Layout(const IconImage& windowIcon);

 private:
  DialogSpec BuildLayout() const override;
  void Form_Load() override;
  void KeyPress(std::string_view name, std::int16_t& keyAscii) override;
  void LostFocus(std::string_view name) override;
  void Click(std::string_view name) override;
  void CloseBox() override;

  void txtRefreshTime_KeyPress(std::int16_t& keyAscii);
  void txtRefreshTime_LostFocus();
  void cmdApply_Click();
  void cmdOk_Click();
  void cmdCancel_Click();

  modSystemInfo& info_;
  Timer& timer_;
  modSystemTray& tray_;
  frmIcon& icons_;
};

}  // namespace lumeroth
