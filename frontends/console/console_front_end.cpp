#include "frontends/console/console_front_end.h"

#include "shell/tray_menu.h"

namespace lumeroth::console {

ConsoleFrontEnd::ConsoleFrontEnd(const ConsolePlatform& platform)
    : loop(platform.input, platform.stopFd),
      screen(platform.display, platform.draw),
      boxes(loop, screen),
      timer(loop),
      notifyIcon(screen, iconHandles),
      popupMenu(loop, screen),
      dialogs(screen),
      window(loop),
      app({platform.port, boxes, platform.clock, platform.perf, timer, notifyIcon, popupMenu,
           dialogs, iconHandles, platform.instance, platform.environment, platform.shellOpen,
           window}) {
  loop.SetTick([this] {
    app.main.tmrOneSecond_Timer();
    if (afterTick_) afterTick_();
    screen.Render();
  });
}

void ConsoleFrontEnd::Key(int code) {
  if (!screen.dialogs.empty()) {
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
  // Interrupted (Ctrl-C, or a TERM signal): close the window as Exit would, so the module is
  // switched off and the tray icon removed.
  if (!app.main.Destroyed()) app.main.Unload();
}

}  // namespace lumeroth::console
