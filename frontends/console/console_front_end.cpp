#include "frontends/console/console_front_end.h"

#include "shell/tray_menu.h"

namespace lumeroth::console {

ConsoleFrontEnd::ConsoleFrontEnd(const ConsolePlatform& platform)
    : terminal(platform.terminal ? std::make_unique<Terminal>() : nullptr),
      loop(platform.stopFd),
      screen(loop, platform.display,
             terminal && terminal->Active() ? static_cast<Surface*>(terminal.get()) : nullptr),
      boxes(loop, screen),
      timer(loop),
      notifyIcon(screen, iconHandles),
      popupMenu(loop, screen),
      dialogs(screen),
      window(loop),
      app({platform.port, boxes, platform.clock, platform.perf, timer, notifyIcon, popupMenu,
           dialogs, iconHandles, platform.instance, platform.environment, platform.shellOpen,
           window}) {
  if (terminal && terminal->Active()) loop.Attach(terminal.get());
  // A signal or the terminal's end, even inside a box: the close is asked for at once, and
  // carried out once the step the box interrupted is done.
  loop.OnInterrupted([this] { app.main.Unload(); });
  loop.SetTick([this] {
    app.main.tmrOneSecond_Timer();
    if (afterTick_) afterTick_();
    screen.Render();
  });
}

void ConsoleFrontEnd::Key(int code) {
  const bool trayKey = code == 'm' || code == 'a' || code == 'q';
  if (!trayKey && !screen.dialogs.empty()) {
    screen.dialogs.back()->Key(code);
    return;
  }
  switch (code) {
    case 'm':
      app.main.TrayCallback(tray_event::kRightButtonUp);
      break;
    case 'a':
      app.main.TrayCallback(tray_event::kLeftButtonDoubleClick);
      break;
    case 'q':
      app.main.Unload();
      break;
    default:
      break;
  }
  screen.Render();
}

void ConsoleFrontEnd::Run() {
  app.main.Form_Load();
  screen.Render();
  loop.RunUntil([this] { return app.main.Destroyed(); }, [this](int code) { Key(code); });
  // Interrupted (a termination signal, or the terminal went away): close the window as Exit
  // would, so the module is switched off and the tray icon removed.
  if (!app.main.Destroyed()) app.main.Unload();
}

}  // namespace lumeroth::console
