// Lumeroth in a terminal: the whole monitor, with the module on the parallel port when there
// is one and on the virtual display, drawn in the terminal, when there is not. The tray icon
// is the status line under the picture; its menu, the dialogs and the message boxes open
// below it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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
#include "virtual_display/pbm.h"
#include "virtual_display/png_picture.h"
#include "virtual_display/virtual_display.h"

namespace {

using namespace lumeroth;

constexpr char kUsage[] =
    "usage: lumeroth-console [--port auto|virtual|hardware] [--ticks N] [--trace FILE]\n"
    "                        [--pbm FILE] [--png FILE]\n"
    "\n"
    "  --port auto      the module on the parallel port when one is found at 0x378,\n"
    "                   the virtual display otherwise (the default)\n"
    "  --port virtual   always the virtual display, drawn in this terminal\n"
    "  --port hardware  always the parallel port; writes that fail are reported\n"
    "  --ticks N        close after N refresh ticks, as Exit does\n"
    "  --trace FILE     write every port write to FILE, one line each (\"0x37A 0x0005\")\n"
    "  --pbm FILE       after every tick, write what the virtual display shows (text PBM)\n"
    "  --png FILE       the same as a PNG picture\n"
    "\n"
    "Keys: m opens the tray menu, a the About box (the icon's double-click), q closes.\n";

struct Options {
  std::string port = "auto";
  long ticks = 0;
  std::string trace;
  std::string pbm;
  std::string png;
};

std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      options.port = argv[++i];
      if (options.port != "auto" && options.port != "virtual" && options.port != "hardware") {
        return std::nullopt;
      }
    } else if (arg == "--ticks" && hasValue) {
      char* end = nullptr;
      errno = 0;
      options.ticks = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || *end != '\0' || options.ticks < 1) return std::nullopt;
    } else if (arg == "--trace" && hasValue) {
      options.trace = argv[++i];
    } else if (arg == "--pbm" && hasValue) {
      options.pbm = argv[++i];
    } else if (arg == "--png" && hasValue) {
      options.png = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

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
  const std::optional<Options> options = Parse(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  linux_platform::LinuxPortSystem portSystem;
  const bool hardware =
      options->port == "hardware" || (options->port == "auto" && ParallelPortPresent(portSystem));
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
      return 1;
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

  long ticks = 0;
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
