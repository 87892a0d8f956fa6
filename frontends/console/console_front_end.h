// The terminal front end wired together: its toolkit pieces, the application, and the keys
// that stand in for the tray icon's mouse (m: right click, a: double click) and the window's
// close (q). As the dialogs are modeless, those three work while one is open; every other key
// goes to the active dialog.
#pragma once

#include "frontends/console/console_dialogs.h"
#include "frontends/console/console_loop.h"
#include "frontends/console/console_popups.h"
#include "frontends/console/console_screen.h"
#include "frontends/console/console_terminal.h"
#include "frontends/console/console_tray.h"
#include "frontends/console/console_window.h"
#include "shell/application.h"

#include <functional>
#include <memory>

namespace lumeroth::console {

struct ConsolePlatform {
  PortIO& port;
  const VirtualDisplay* display;  // drawn when the port is the virtual display, else nullptr
  Clock& clock;
  PerfData& perf;
  InstanceCheck& instance;
  Environment& environment;
  ShellOpen& shellOpen;
  // Take the terminal over when standard input and output are one; false: keys only from
  // Feed(), nothing drawn (tests).
  bool terminal = true;
  int stopFd = -1;  // readable when the program is asked to end
};

class ConsoleFrontEnd {
 public:
  explicit ConsoleFrontEnd(const ConsolePlatform& platform);

  // Loads the main window, then dispatches ticks and keys until the window is closed (Exit,
  // q, or an interrupt, which closes it the same way).
  void Run();
  // Runs `onTick` after every tick, once the main window has handled it.
  void AfterTick(std::function<void()> onTick) { afterTick_ = std::move(onTick); }
  void Key(int code);

  std::unique_ptr<Terminal> terminal;  // when there is one
  ConsoleLoop loop;
  ConsoleScreen screen;
  ConsoleMessageBoxes boxes;
  ConsoleTimer timer;
  ConsoleIconHandles iconHandles;
  ConsoleNotifyIcon notifyIcon;
  ConsolePopupMenu popupMenu;
  ConsoleDialogToolkit dialogs;
  ConsoleMainWindow window;
  Application app;

 private:
  std::function<void()> afterTick_;
};

}  // namespace lumeroth::console
