#include "shell/frm_main.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app_support/failure_report.h"
#include "dialogs/frm_about.h"
#include "dialogs/frm_preferences.h"
#include "display/noritake_vfd.h"
#include "graphics/vfd_text.h"
#include "monitor/system_info.h"
#include "platform/environment.h"
#include "platform/instance.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/timer.h"
#include "shell/close_guard.h"
#include "tray/frm_icon.h"
#include "tray/system_tray.h"

namespace lumeroth {
namespace {

constexpr std::int16_t kChecked = 1;

// Raises a flag for as long as it lives.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

frmMain::frmMain(const Parts& parts, const Platform& platform)
    : parts_(parts), platform_(platform) {
  platform_.guard.SetClose([this] { Close(); });
}

void frmMain::Form_Load() {
  parts_.forms.Add(*this);
  platform_.guard.Run([&] { RunHandler(platform_.boxes, [&] { Startup(); }); });
}

void frmMain::Startup() {
  if (platform_.instance.PrevInstance()) {
    platform_.boxes.Show(kPrevInstanceText, kAppTitle, MessageButtons::kOk, MessageIcon::kError);
    Unload();
    return;
  }
  // Once a close has been asked for (inside a box a step showed, or by a tick), no further
  // step starts: the close follows the step it interrupted.
  const CloseGuard& guard = platform_.guard;

  modSystemInfo& info = parts_.info;
  info.lRefreshTime = start.refreshTime;
  info.iEnableCPUIcon = start.enableCPUIcon;
  info.iFillGraph = start.fillGraph;
  // The timer already runs at the default; only another start value changes it.
  if (platform_.timer.Interval() != info.lRefreshTime) {
    platform_.timer.SetInterval(std::min(info.lRefreshTime, platform_.timer.MaximumInterval()));
  }

  parts_.tray.TrayAddIcon(
      platform_.window,
      info.iEnableCPUIcon == kChecked ? parts_.icons.imgVFD(0) : parts_.icons.Icon(), kAppTitle);
  if (guard.Pending()) return;
  info.OpenCounters();
  if (guard.Pending()) return;

  // Without the font the monitor still runs, with blank text; say so once.
  try {
    const std::string path =
        platform_.environment.AppPath() + platform_.environment.PathSeparator() + kFontFileName;
    LoadFont(path, info.FontTable, kGlyphColumns, kGlyphRows);
  } catch (const Failure& failure) {
    ShowErrorReport(platform_.boxes, failure);
  }
  if (guard.Pending()) return;

  parts_.vfd.lPortAddress = portAddress_;
  SwitchDisplayOn();
}

void frmMain::SwitchDisplayOn() {
  if (platform_.guard.Pending()) return;
  parts_.vfd.InitializeDisplay();
  if (platform_.guard.Pending()) return;
  parts_.vfd.SetBrightness(start.brightness);
}

void frmMain::tmrOneSecond_Timer() {
  // A frame sent from inside one of the driver's boxes would land in the middle of the byte
  // sequence the box interrupted. And a tick whose own failure is still on screen would only
  // stack the same report again every period.
  // And once a close is waiting, nothing new starts.
  if (destroyed_ || tickReportOpen_ || parts_.vfd.MessageBoxOpen() || platform_.guard.Pending()) {
    return;
  }
  platform_.guard.Run([&] {
    try {
      parts_.info.RefreshScreen();
    } catch (const Failure& failure) {
      const FlagScope reporting(tickReportOpen_);
      ShowErrorReport(platform_.boxes, failure);
    }
  });
}

void frmMain::TrayCallback(std::uint16_t eventNumber) {
  Form_MouseMove(0, 0, TrayEventToTwips(eventNumber, platform_.window.LogicalDpiX()), 0.0f);
}

void frmMain::Form_MouseMove(std::int16_t, std::int16_t, float x, float) {
  if (destroyed_ || platform_.guard.Pending()) return;
  platform_.guard.Run([&] {
    RunHandler(platform_.boxes, [&] {
      const std::int32_t lMessage =
          DecodeTrayEvent(x, ScaleMode::kTwips, platform_.window.LogicalDpiX());
      if (lMessage == tray_event::kLeftButtonDoubleClick) {
        platform_.window.SetWindowStateNormal();
        platform_.window.SetForegroundWindow();
        parts_.about.Show();
      } else if (lMessage == tray_event::kRightButtonUp) {
        platform_.window.SetForegroundWindow();
        mnuTray_.Update(parts_.vfd.bDisplayOn);
        MenuCommand(platform_.popupMenu.Popup(mnuTray_.Items(), TrayMenu::kDefaultItem));
      }
    });
  });
}

void frmMain::MenuCommand(std::int32_t id) {
  if (platform_.guard.Pending()) return;  // the menu was ended by the close
  switch (id) {
    case menu_id::kPreferences:
      mnuPreferences_Click();
      break;
    case menu_id::kStartStop:
      mnuStartStop_Click();
      break;
    case menu_id::kReload:
      mnuReload_Click();
      break;
    case menu_id::kAbout:
      mnuAbout_Click();
      break;
    case menu_id::kExit:
      mnuExit_Click();
      break;
    default:
      break;  // dismissed, or a separator
  }
}

template <typename Step>
void frmMain::RunCommand(Step&& step) {
  if (destroyed_ || platform_.guard.Pending()) return;
  platform_.guard.Run([&] { RunHandler(platform_.boxes, std::forward<Step>(step)); });
}

void frmMain::mnuPreferences_Click() {
  RunCommand([&] { parts_.preferences.Show(); });
}

void frmMain::mnuStartStop_Click() {
  UserChoseDisplay();
  RunCommand([&] {
    // Decided by the display's state now, not by the caption the menu showed.
    if (parts_.vfd.bDisplayOn) {
      parts_.vfd.TurnDisplayOff();
    } else {
      SwitchDisplayOn();
    }
  });
}

void frmMain::mnuReload_Click() {
  UserChoseDisplay();
  RunCommand([&] {
    parts_.vfd.TurnDisplayOff();
    SwitchDisplayOn();
  });
}

void frmMain::mnuAbout_Click() {
  RunCommand([&] { parts_.about.Show(); });
}

void frmMain::mnuExit_Click() {
  Unload();
}

void frmMain::UserChoseDisplay() {
  // A choice made while the machine is on its way to sleep (or not yet back) is what the
  // resume brings back: the display as the user has just left it.
  if (asleep_) onBeforeSleep_ = false;
}

void frmMain::BeforeSleep() {
  if (destroyed_ || asleep_) return;
  asleep_ = true;
  onBeforeSleep_ = parts_.vfd.bDisplayOn;
  // Even with a close waiting: the machine will not wait for it. The close then finds the
  // module dark already.
  platform_.guard.Run([&] { RunHandler(platform_.boxes, [&] { parts_.vfd.TurnDisplayOff(); }); });
}

void frmMain::AfterResume() {
  if (destroyed_ || !asleep_) return;
  asleep_ = false;
  // Once a close is waiting the module stays off.
  if (platform_.guard.Pending()) return;
  platform_.guard.Run([&] {
    if (resumeHook_) RunHandler(platform_.boxes, [&] { resumeHook_(); });
    // Switched on during the sleep, or on before it: either way the module has lost what it
    // was told, so it gets the whole sequence again.
    if (!onBeforeSleep_ && !parts_.vfd.bDisplayOn) return;
    RunHandler(platform_.boxes, [&] {
      parts_.vfd.TurnDisplayOff();
      SwitchDisplayOn();
    });
  });
}

void frmMain::Unload() {
  if (unloading_ || destroyed_) return;
  platform_.guard.RequestClose();
}

void frmMain::Close() {
  if (unloading_ || destroyed_) return;
  unloading_ = true;
  Form_Unload();
  parts_.forms.Remove(*this);
  destroyed_ = true;
  platform_.window.Destroy();
}

void frmMain::Form_Unload() {
  // Each step runs even if the one before failed: a shutdown that stopped half-way would
  // leave the program running without its tray icon.
  RunHandler(platform_.boxes, [&] { parts_.vfd.TurnDisplayOff(); });
  RunHandler(platform_.boxes, [&] { parts_.info.CloseCounters(); });
  RunHandler(platform_.boxes, [&] { parts_.tray.TrayRemoveIcon(); });
  RunHandler(platform_.boxes, [&] { parts_.forms.UnloadAllForms(); });
}

}  // namespace lumeroth
