// The Win32 front end wired together: the toolkit pieces, the application, the optional
// virtual display window, and the message loop that hands dialog keys to the dialogs.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "frontends/win32/display_window.h"
#include "frontends/win32/win32_dialogs.h"
#include "frontends/win32/win32_toolkit.h"
#include "shell/application.h"

namespace lumeroth::win32 {

struct Win32Platform {
  HINSTANCE instance;
  PortIO& port;
  const VirtualDisplay* display;  // shown in a window when the port is the virtual display
  Clock& clock;
  PerfData& perf;
  NotifyIcon& notifyIcon;
  InstanceCheck& instanceCheck;
  Environment& environment;
  ShellOpen& shellOpen;
  // Where boxes go once the session is ending (UTF-8).
  std::string boxLogPath;
};

class Win32FrontEnd {
 public:
  explicit Win32FrontEnd(const Win32Platform& platform);
  Win32FrontEnd(const Win32FrontEnd&) = delete;
  Win32FrontEnd& operator=(const Win32FrontEnd&) = delete;

  // The load of the main window: start-up, with the virtual display window shown first.
  void Load();
  // Dispatches messages until the main window is gone (Exit, its close, the session's end).
  void Run() const;
  // Dispatches what is waiting, without blocking; false once the main window is gone.
  bool Pump() const;
  // Hands one message to the dialogs or to its window.
  void Dispatch(MSG& message) const;
  // Runs `onTick` after every tick, once the main window has handled it.
  void AfterTick(std::function<void()> onTick) { afterTick_ = std::move(onTick); }

  Win32IconHandles iconHandles;
  Win32DialogToolkit dialogs;
  Win32MainWindow window;
  Win32MessageBoxes boxes;
  Win32Timer timer;
  Win32PopupMenu popupMenu;
  std::unique_ptr<VirtualDisplayWindow> displayWindow;
  Application app;

 private:
  std::function<void()> afterTick_;
};

}  // namespace lumeroth::win32
