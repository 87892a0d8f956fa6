#include "frontends/qt/qt_front_end.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app_support/failure_report.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::qt {

WatchedPort::WatchedPort(PortIO& port, std::function<void()> changed) : port_(port) {
  redraw_.setSingleShot(true);
  redraw_.setInterval(0);
  QObject::connect(&redraw_, &QTimer::timeout, std::move(changed));
}

void WatchedPort::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  port_.DlPortWritePortUshort(port, value);
  if (!redraw_.isActive()) redraw_.start();
}

const Failure* WatchedPort::TryWrite(std::int32_t port, std::uint16_t value) {
  const Failure* failure = port_.TryWrite(port, value);
  if (!redraw_.isActive()) redraw_.start();
  return failure;
}

bool QuitFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
  onQuit_();
  return true;
}

QtFrontEnd::QtFrontEnd(const QtPlatform& platform)
    : boxes(platform.unattended),
      timer([this] {
        app.main.tmrOneSecond_Timer();
        // A tray host that started since has taken the icon: the stand-in is not needed.
        if (trayStandIn && trayStandIn->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
          trayStandIn->hide();
        }
        if (afterTick_) afterTick_();
      }),
      notifyIcon(iconHandles, [this](std::uint16_t event) { app.main.TrayCallback(event); }),
      dialogs(platform.dpi),
      window(platform.dpi),
      port(platform.port,
           [this] {
             if (displayWindow) displayWindow->Refresh();
           }),
      app({port, boxes, platform.clock, platform.perf, timer, notifyIcon, popupMenu, dialogs,
           iconHandles, platform.instance, platform.environment, platform.shellOpen, window}),
      quitFilter([this] { Stop(); }),
      display_(platform.display),
      trayAvailable_(platform.trayAvailable) {
  const TrayClicks clicks{[this](std::uint16_t event) { app.main.TrayCallback(event); },
                          [this] { app.main.mnuExit_Click(); }};
  if (display_ != nullptr) {
    displayWindow = std::make_unique<VirtualDisplayWindow>(*display_, clicks);
  } else if (!trayAvailable_) {
    trayStandIn = std::make_unique<TrayStandIn>(clicks);
  }
  notifyIcon.OnChange([this] { TrayChanged(); });
  notifyIcon.MenuOpen([this] { return popupMenu.IsOpen(); });
  window.OnEndModalLoops([this] {
    boxes.EndOpen();
    popupMenu.Dismiss();
  });
  QCoreApplication::instance()->installEventFilter(&quitFilter);
}

QtFrontEnd::~QtFrontEnd() {
  if (!app.main.Destroyed()) app.main.Unload();
}

void QtFrontEnd::TrayChanged() const {
  if (displayWindow) displayWindow->TrayChanged(notifyIcon.State());
  if (trayStandIn) trayStandIn->TrayChanged(notifyIcon.State());
}

void QtFrontEnd::Stop() {
  // Asked to end from outside (a signal, the session): nobody waits to answer a box any more,
  // and a port that fails every write must not hold the ending up with one box per write.
  boxes.SetUnattended(true);
  app.main.mnuExit_Click();
}

void QtFrontEnd::Abandoned() {
  if (app.main.Destroyed()) return;
  boxes.SetUnattended(true);
  RunHandler(boxes, [&] { app.vfd.TurnDisplayOff(); });
}

void QtFrontEnd::Run() {
  if (!trayAvailable_) {
    std::fputs(display_ != nullptr
                   ? "lumeroth: no system tray on this desktop; right click the virtual "
                     "display's window for the tray menu, double click it for About\n"
                   : "lumeroth: no system tray on this desktop; a small window stands in for "
                     "the tray icon\n",
               stderr);
  }
  if (displayWindow) displayWindow->show();
  if (trayStandIn) trayStandIn->show();
  app.main.Form_Load();
  // A window destroyed during start-up (the second-instance notice) leaves no loop to run.
  if (!app.main.Destroyed()) QApplication::exec();
  // The loop also ends when the session manager quits the program: close it as Exit does.
  if (!app.main.Destroyed()) app.main.Unload();
  // What shutdown let go of (the tray icon) goes now, before the program ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (displayWindow) displayWindow->hide();
  if (trayStandIn) trayStandIn->hide();
}

}  // namespace lumeroth::qt
