// Lumeroth on the desktop: the monitor in the notification area, with the module on the
// parallel port when there is one and the virtual display in a window when there is not.
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app_support/icon_images.h"
#include "frontends/linux_session/linux_session.h"
#include "frontends/qt/display_probe.h"
#include "frontends/qt/qt_front_end.h"
#include "frontends/qt/qt_toolkit.h"
#include "platform/linux/linux_environment.h"
#include "shell/command_line.h"

namespace {

using namespace lumeroth;

constexpr char kProgram[] = "lumeroth";

// Qt ends the process with exit() when the X connection breaks (the X server or the session
// was killed); this is how the module still gets switched off then.
qt::QtFrontEnd* running = nullptr;
linux_session::LinuxSession* runningSession = nullptr;
void SwitchOffOnExit() {
  if (running == nullptr) return;
  running->Abandoned();
  // The trace's last lines (the switch-off) reach its file even if something after this
  // handler ends the process without the usual flush.
  if (runningSession != nullptr) runningSession->Finish();
  std::fflush(nullptr);
}
constexpr char kMouse[] =
    "Mouse: right click the tray icon for its menu, double click it for the About box.\n";

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and bad options need no display, so they come before Qt.
  const CommandLine line =
      ParseCommandLine(kProgram, LUMEROTH_VERSION_TEXT, kMouse, Arguments(argc, argv));
  if (const auto status = AnswerWithoutRunning(line, linux_session::PortList)) return *status;
  // Without a display Qt would abort; off the desktop the same monitor runs in the terminal,
  // with the same options.
  const qt::DisplayProbe display = qt::ProbeDisplay();
  if (!display.reachable) {
    const std::string console =
        linux_platform::LinuxEnvironment({}).AppPath() + "/lumeroth-console";
    std::fprintf(stderr, "lumeroth: %s; running lumeroth-console in this terminal\n",
                 display.why.c_str());
    argv[0] = const_cast<char*>(console.c_str());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    ::execv(console.c_str(), argv);
    std::fprintf(stderr, "lumeroth: cannot run %s: %s\n", console.c_str(), std::strerror(errno));
    return kExitFailure;
  }

  // The platform that answered, so Qt does not try one that cannot connect.
  if (!display.platform.empty()) setenv("QT_QPA_PLATFORM", display.platform.c_str(), 0);

  linux_session::LinuxSession session(
      kProgram, line.options,
      {LUMEROTH_VERSION_MAJOR, LUMEROTH_VERSION_MINOR, LUMEROTH_VERSION_PATCH});
  if (session.Begin() == linux_session::LinuxSession::Start::kFailed) return session.ExitStatus();

  QApplication application(argc, argv);
  QApplication::setApplicationName(kProgram);
  QApplication::setApplicationVersion(LUMEROTH_VERSION_TEXT);
  QApplication::setDesktopFileName("lumeroth");
  QApplication::setWindowIcon(qt::ToIcon(ProgramIcon()));
  // The program lives in the tray: closing a dialog never ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  // The session remembers nothing of it; at the end of the session the loop is told to quit,
  // and the shutdown sequence follows.
  QObject::connect(&application, &QGuiApplication::saveStateRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });

  // The desktop's own opener for the About box's link (a browser, or the portal's choice).
  qt::QtShellOpen shellOpen;
  qt::QtFrontEnd frontEnd({session.port(), session.Display(), session.clock(), session.perf(),
                           session.instance(), session.environment(), shellOpen,
                           QSystemTrayIcon::isSystemTrayAvailable(), qt::ScreenDpiX(),
                           QGuiApplication::platformName() == "offscreen"});
  frontEnd.app.main.SetPortAddress(line.options.address);
  frontEnd.app.main.start = line.options.start;
  frontEnd.AfterTick([&] {
    if (session.AfterTick(frontEnd.app.guard.boxes())) frontEnd.Stop();
  });
  QSocketNotifier terminations(session.SignalFd(), QSocketNotifier::Read);
  QObject::connect(&terminations, &QSocketNotifier::activated, [&] {
    terminations.setEnabled(false);
    frontEnd.Stop();
  });
  // The machine's sleep, when there is a system bus to announce it.
  std::unique_ptr<QSocketNotifier> sleep;
  if (session.SleepFd() >= 0) {
    sleep = std::make_unique<QSocketNotifier>(session.SleepFd(), QSocketNotifier::Read);
    QObject::connect(sleep.get(), &QSocketNotifier::activated, [&] {
      if (!session.HandleSleep(frontEnd.app.main)) sleep->setEnabled(false);
    });
  }
  running = &frontEnd;
  runningSession = &session;
  std::atexit(SwitchOffOnExit);
  frontEnd.Run();
  running = nullptr;
  runningSession = nullptr;
  session.Finish();
  return session.ExitStatus();
}
