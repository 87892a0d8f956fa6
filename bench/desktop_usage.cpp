// What the desktop program costs the machine while it runs at 1 Hz: the desktop front end
// wired as lumeroth wires it (the real /proc counters and clock, the tray icon), for a given
// time, measured by the operating system's own accounting (getrusage, /proc/self/statm).
// With --window the port is the virtual display, shown in its window; without, a port that
// takes the writes as a module would and shows nothing.
//   desktop_usage [--window] [--seconds N]      (under a desktop with a tray:
//   bench/desktop_usage.sh)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frontends/qt/qt_front_end.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/proc_perf_data.h"
#include "tests/support/fake_toolkit.h"
#include "virtual_display/virtual_display.h"

namespace {

using namespace lumeroth;
using Wall = std::chrono::steady_clock;

class NullPort : public PortIO {
 public:
  void DlPortWritePortUshort(std::int32_t, std::uint16_t) override {}
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false;
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--window") {
      window = true;
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::max(10, std::atoi(argv[++i]));
    } else {
      std::fputs("usage: desktop_usage [--window] [--seconds N]\n", stderr);
      return 2;
    }
  }

  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  VirtualDisplay display(888);
  display.KeepBytes(false);
  NullPort nullPort;
  linux_platform::LinuxClock clock;
  linux_platform::ProcPerfData perf;
  fake::FakeInstanceCheck instance;
  fake::FakeEnvironment environment(LUMEROTH_FONT_FOLDER, {1, 0, 0});
  fake::RecordingShellOpen shellOpen;
  qt::QtFrontEnd frontEnd({window ? static_cast<PortIO&>(display) : nullPort,
                           window ? &display : nullptr, clock, perf, instance, environment,
                           shellOpen, QSystemTrayIcon::isSystemTrayAvailable(), qt::ScreenDpiX()});

  // The first seconds load Qt, the fonts and the icons; the figure is the steady state after.
  constexpr int kWarmUp = 5;
  double cpuStart = 0;
  Wall::time_point wallStart;
  QTimer::singleShot(kWarmUp * 1000, [&] {
    cpuStart = CpuSeconds();
    wallStart = Wall::now();
  });
  QTimer::singleShot((kWarmUp + seconds) * 1000, [&] {
    const double cpu = CpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Wall::now() - wallStart).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%s: %.3f s of CPU in %.1f s = %.3f %% of one core; resident %.1f MB (peak %.1f MB)\n",
        window ? "tray and virtual display window" : "tray, no window", cpu, wall,
        100.0 * cpu / wall, static_cast<double>(ResidentKiB()) / 1024.0,
        static_cast<double>(usage.ru_maxrss) / 1024.0);
    frontEnd.Stop();
  });
  frontEnd.Run();
  return 0;
}
