// The whole program, toolkit-neutral, wired from the platform's facilities. A front end makes
// the facilities, builds one Application, calls main.Form_Load() once its hidden window
// exists, and from then on forwards the timer's ticks, the tray callback and the window's
// close to `main`; dialog events reach the dialogs through the dialog toolkit.
#pragma once

#include "app_support/forms.h"
#include "dialogs/frm_about.h"
#include "dialogs/frm_preferences.h"
#include "display/noritake_vfd.h"
#include "monitor/system_info.h"
#include "shell/close_guard.h"
#include "shell/frm_main.h"
#include "tray/frm_icon.h"
#include "tray/system_tray.h"

namespace lumeroth {

class Clock;
class DialogToolkit;
class Environment;
class IconHandles;
class InstanceCheck;
class MainWindow;
class MessageBoxes;
class NotifyIcon;
class PerfData;
class PopupMenu;
class PortIO;
class ShellOpen;
class Timer;

struct PlatformServices {
  PortIO& port;
  MessageBoxes& boxes;
  Clock& clock;
  PerfData& perf;
  Timer& timer;
  NotifyIcon& notifyIcon;
  PopupMenu& popupMenu;
  DialogToolkit& dialogs;
  IconHandles& iconHandles;
  InstanceCheck& instance;
  Environment& environment;
  ShellOpen& shellOpen;
  MainWindow& mainWindow;
};

class Application {
 public:
  explicit Application(const PlatformServices& platform);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // In construction order: each part is built from those above it. Boxes, the menu and the
  // dialogs reach every part through the guard, so a close always waits for what it
  // interrupted.
  CloseGuard guard;
  Forms forms;
  modNoritakeVFD vfd;
  modSystemTray tray;
  frmIcon icons;
  TrayLevelIcons levelIcons;
  modSystemInfo info;
  frmAbout about;
  frmPreferences preferences;
  frmMain main;
};

}  // namespace lumeroth
