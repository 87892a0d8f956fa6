// Lumeroth in a terminal: the whole monitor, with the module on the parallel port when there
// is one and on the virtual display, drawn in the terminal, when there is not. The tray icon
// is the status line under the picture; its menu, the dialogs and the message boxes open
// below it.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

#include "frontends/console/console_front_end.h"
#include "frontends/linux_session/linux_session.h"
#include "shell/command_line.h"

namespace {

using namespace lumeroth;

constexpr char kKeys[] =
    "Keys: m opens the tray menu, a the About box (the icon's double-click), q closes.\n";

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line =
      ParseCommandLine("lumeroth-console", LUMEROTH_VERSION_TEXT, kKeys, Arguments(argc, argv));
  if (const auto status = AnswerWithoutRunning(line, linux_session::PortList)) return *status;

  linux_session::LinuxSession session(
      "lumeroth-console", line.options,
      {LUMEROTH_VERSION_MAJOR, LUMEROTH_VERSION_MINOR, LUMEROTH_VERSION_PATCH});
  if (session.Begin() == linux_session::LinuxSession::Start::kFailed) return session.ExitStatus();

  // The terminal's own character set, so the picture's blocks and braille cells come out.
  std::setlocale(LC_ALL, "");
  console::ConsoleFrontEnd frontEnd({session.port(), session.Display(), session.clock(),
                                     session.perf(), session.instance(), session.environment(),
                                     session.shellOpen(), true, session.SignalFd()});
  if (frontEnd.terminal && !frontEnd.terminal->Problem().empty()) {
    session.Say(frontEnd.terminal->Problem() + "; message boxes go to standard error");
  }
  frontEnd.app.main.SetPortAddress(line.options.address);
  frontEnd.app.main.start = line.options.start;
  frontEnd.AfterTick([&] {
    if (session.AfterTick(frontEnd.app.guard.boxes())) frontEnd.app.main.mnuExit_Click();
  });
  frontEnd.loop.Watch(session.SleepFd(), [&] { return session.HandleSleep(frontEnd.app.main); });
  try {
    frontEnd.Run();
  } catch (const std::exception& error) {
    // Whatever escaped, the module goes dark and the terminal comes back before the message.
    if (!frontEnd.app.main.Destroyed()) frontEnd.app.main.Unload();
    frontEnd.terminal.reset();
    session.Say(std::string("stopped: ") + error.what());
    session.Finish();
    return kExitFailure;
  }
  session.Finish();
  return session.ExitStatus();
}
