/*
 * Routes window events and queued messages into the application and redraws the optional virtual
 * display afterwards. The window's callbacks call straight into the main module, while Run and
 * Pump feed the queue through Dispatch, which offers each message to the dialogs first. Both loops
 * end when the main module reports itself destroyed.
 */
#include "frontends/win32/win32_front_end.h"

#include "app_support/icon_images.h"

namespace lumeroth::win32 {

// Members are built in header order, so window exists before the boxes and app its callbacks use.
// Its timer is already running by then, but ticks wait until a message loop fetches them.
Win32FrontEnd::Win32FrontEnd(const Win32Platform& platform)
    : dialogs(platform.instance),
      window(platform.instance, ProgramIcon(),
             {[this] {
                app.main.tmrOneSecond_Timer();
                // Empty until AfterTick sets it; runs before the refresh, so the display also
                // shows what it changed.
                if (afterTick_) afterTick_();
                if (displayWindow) displayWindow->Refresh();
              },
              [this](std::uint16_t eventNumber) {
                app.main.TrayCallback(eventNumber);
                if (displayWindow) displayWindow->Refresh();
              },
              [this] { app.main.Unload(); },
              [this] {
                // One-way: later boxes go to the log instead of waiting for an answer.
                boxes.EndOpen();
                Win32PopupMenu::Dismiss();
              },
              [this] { boxes.EndOpen(); }, [this] { app.tray.TrayAddAgain(); },
              [this] { app.main.BeforeSleep(); },
              [this] {
                app.main.AfterResume();
                if (displayWindow) displayWindow->Refresh();
              }}),
      boxes(window, platform.boxLogPath),
      timer(window),
      popupMenu(window),
      displayWindow(platform.display ? std::make_unique<VirtualDisplayWindow>(
                                           platform.instance, *platform.display, ProgramIcon(),
                                           [this] { app.main.Unload(); })
                                     : nullptr),
      app({platform.port, boxes, platform.clock, platform.perf, timer, platform.notifyIcon,
           popupMenu, dialogs, iconHandles, platform.instanceCheck, platform.environment,
           platform.shellOpen, window}) {}

void Win32FrontEnd::Load() {
  if (displayWindow) displayWindow->Show();
  app.main.Form_Load();
  if (displayWindow) displayWindow->Refresh();
}

void Win32FrontEnd::Dispatch(MSG& message) const {
  if (!dialogs.PreTranslate(message)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Menu commands and dialogs change the module between ticks too.
  if (displayWindow) displayWindow->Refresh();
}

// Destroyed is tested first so GetMessageA cannot block once the window is gone; "> 0" stops on
// WM_QUIT (0) and on failure (-1).
void Win32FrontEnd::Run() const {
  MSG message;
  while (!app.main.Destroyed() && GetMessageA(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

bool Win32FrontEnd::Pump() const {
  MSG message;
  while (!app.main.Destroyed() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageA returns nonzero for WM_QUIT too, so it needs its own test.
    if (message.message == WM_QUIT) break;
    Dispatch(message);
  }
  return !app.main.Destroyed();
}

}  // namespace lumeroth::win32
