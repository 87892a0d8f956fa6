// The desktop front end wired together: its Qt bindings of the shell's seams, the
// application, the virtual display's window and, where the desktop has no notification area,
// a window that stands in for the tray icon.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "frontends/qt/display_window.h"
#include "frontends/qt/qt_dialogs.h"
#include "frontends/qt/qt_toolkit.h"
#include "platform/port_io.h"
#include "shell/application.h"

namespace lumeroth {
class VirtualDisplay;
}

namespace lumeroth::qt {

struct QtPlatform {
  PortIO& port;
  const VirtualDisplay* display;  // shown in a window when the port is the virtual display
  Clock& clock;
  PerfData& perf;
  InstanceCheck& instance;
  Environment& environment;
  ShellOpen& shellOpen;
  bool trayAvailable = true;
  std::int32_t dpi = 96;
  bool unattended = false;  // message boxes go to standard error
};

// Every port write passes through here, so the window redraws once the module has taken a
// frame or a command: after the handler that wrote returns to the event loop.
class WatchedPort : public PortIO {
 public:
  WatchedPort(PortIO& port, std::function<void()> changed);
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;
  void LookAgain() override { port_.LookAgain(); }
  const Failure* TryWrite(std::int32_t port, std::uint16_t value) override;

 private:
  PortIO& port_;
  QTimer redraw_;  // zero-length: fires once the writing handler has returned
};

// Turns the application's quit (the session manager's request at the end of the session) into
// the program's own close, as Exit does, so no window can refuse it and the shutdown runs.
class QuitFilter : public QObject {
 public:
  explicit QuitFilter(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onQuit_;
};

class QtFrontEnd {
 public:
  explicit QtFrontEnd(const QtPlatform& platform);
  ~QtFrontEnd();

  // Loads the main window (start-up, or the second-instance notice), shows what the desktop
  // needs shown, then dispatches events until the main window is destroyed: by Exit, a
  // window's close box, Stop(), or the session ending (which runs the shutdown too).
  void Run();
  // Closes the program as Exit does; for the termination signals.
  void Stop();
  // The desktop went away under the program (its X connection broke, and Qt ends the process):
  // switches the module off, with any failure written to standard error, touching nothing else
  // of the toolkit. Does nothing once the program has closed normally.
  void Abandoned();
  // Runs `onTick` after every tick, once the main window has handled it.
  void AfterTick(std::function<void()> onTick) { afterTick_ = std::move(onTick); }

  QtMessageBoxes boxes;
  QtIconHandles iconHandles;
  QtTimer timer;
  QtNotifyIcon notifyIcon;
  QtPopupMenu popupMenu;
  QtDialogToolkit dialogs;
  QtMainWindow window;
  WatchedPort port;
  Application app;
  // Shown while the program runs: the module's picture when it is virtual; otherwise, with
  // no tray, the stand-in for the icon.
  std::unique_ptr<VirtualDisplayWindow> displayWindow;
  std::unique_ptr<TrayStandIn> trayStandIn;
  QuitFilter quitFilter;

 private:
  void TrayChanged() const;

  const VirtualDisplay* display_;
  bool trayAvailable_;
  std::function<void()> afterTick_;
};

}  // namespace lumeroth::qt
