// Lumeroth in a terminal: the whole monitor, with the module on the parallel port when there
// is one and on the virtual display, drawn in the terminal, when there is not. The tray icon
// is the status line under the picture; its menu, the dialogs and the message boxes open
// below it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/console/console_front_end.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_environment.h"
#include "platform/linux/linux_instance.h"
#include "platform/linux/linux_port.h"
#include "platform/linux/linux_shell_open.h"
#include "platform/linux/proc_perf_data.h"
#include "platform/port_trace.h"
#include "shell/command_line.h"
#include "virtual_display/pbm.h"
#include "virtual_display/png_picture.h"
#include "virtual_display/virtual_display.h"

namespace {

using namespace lumeroth;

constexpr char kKeys[] =
    "Keys: m opens the tray menu, a the About box (the icon's double-click), q closes.\n";

constexpr char kVersion[] = LUMEROTH_VERSION_TEXT;

// A parallel port at the program's address that ppdev or the kernel's port list knows about.
bool ParallelPortPresent(linux_platform::PortSystem& system) {
  for (const auto& listed : linux_platform::ListParports(system)) {
    if (listed.base == kParallelPortAddress) return true;
  }
  std::string ioports;
  return system.ReadFile("/proc/ioports", ioports) == 0 &&
         ioports.find("0378-037a : parport") != std::string::npos;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line =
      ParseCommandLine("lumeroth-console", kVersion, kKeys, Arguments(argc, argv));
  if (line.action != CommandLine::Action::kRun) {
    const bool error = line.action == CommandLine::Action::kError;
    std::fputs(line.text.c_str(), error ? stderr : stdout);
    return error ? kExitUsage : kExitOk;
  }
  const RunOptions* options = &line.options;

  linux_platform::LinuxPortSystem portSystem;
  const bool hardware = options->port == PortChoice::kHardware ||
                        (options->port == PortChoice::kAuto && ParallelPortPresent(portSystem));
  linux_platform::LinuxPortIO parallelPort(portSystem);
  VirtualDisplay virtualDisplay(kParallelPortAddress);
  virtualDisplay.KeepBytes(false);
  PortIO& wire = hardware ? static_cast<PortIO&>(parallelPort) : virtualDisplay;
  std::unique_ptr<PortTrace> trace;
  if (!options->trace.empty()) {
    try {
      trace = std::make_unique<PortTrace>(wire, options->trace);
    } catch (const Failure& failure) {
      std::fprintf(stderr, "lumeroth-console: %d - %s\n", failure.Number(),
                   failure.Description().c_str());
      return kExitFailure;
    }
  }
  PortIO& port = trace ? static_cast<PortIO&>(*trace) : wire;

  linux_platform::LinuxClock clock;
  linux_platform::ProcPerfData perf;
  linux_platform::LinuxInstanceCheck instance;
  linux_platform::LinuxEnvironment environment(
      {LUMEROTH_VERSION_MAJOR, LUMEROTH_VERSION_MINOR, LUMEROTH_VERSION_PATCH});
  linux_platform::LinuxShellOpen shellOpen;
  console::ConsoleFrontEnd frontEnd(
      {port, hardware ? nullptr : &virtualDisplay, clock, perf, instance, environment, shellOpen});

  std::int64_t ticks = 0;
  bool pictureFailed = false;  // said once, not on every tick
  frontEnd.AfterTick([&] {
    ++ticks;
    if (trace) trace->Flush();
    if (!hardware && !pictureFailed) {
      if (!options->pbm.empty() && !WriteText(options->pbm, ToPbm(virtualDisplay.Picture()))) {
        pictureFailed = true;
        std::fprintf(stderr, "lumeroth-console: cannot write %s: %s\n", options->pbm.c_str(),
                     std::strerror(errno));
      }
      if (!options->png.empty()) {
        try {
          WritePng(virtualDisplay.Picture(), options->png);
        } catch (const Failure& failure) {
          pictureFailed = true;
          std::fprintf(stderr, "lumeroth-console: %d - %s\n", failure.Number(),
                       failure.Description().c_str());
        }
      }
    }
    if (options->ticks > 0 && ticks >= options->ticks) frontEnd.app.main.mnuExit_Click();
  });
  frontEnd.Run();
  if (frontEnd.screen.Terminal()) std::fputs("\n", stdout);
  return 0;
}
