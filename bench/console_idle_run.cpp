// A measured run of the terminal monitor as a service runs it: no terminal, the virtual
// display, the real /proc counters and clock, the default 1 s refresh. Reports the process's
// CPU time from the kernel's accounting (getrusage) and the loop's own count of wake-ups per
// tick; then the tick rate at a 1 ms refresh; then the machine's floor for a 1 s tick: a
// sleep of a second and a read of the two /proc files the counters come from, which is what
// any monitor of this kind pays before it draws anything.
//
//   console_idle_run [SECONDS]    default 60 for the idle run, 20 at most for the floor; the
//                                 fast run takes 5
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "frontends/console/console_front_end.h"
#include "frontends/linux_session/linux_session.h"

namespace {

using namespace lumeroth;
using Clock = std::chrono::steady_clock;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// User and system time, as the kernel accounts them to this process.
std::pair<double, double> CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
}

struct Result {
  double wall = 0;
  double cpu = 0;
  double system = 0;  // of cpu, in the kernel
  std::uint64_t ticks = 0;
  std::uint64_t wakeups = 0;
};

double PerTick(const Result& result, double amount) {
  return result.ticks > 0 ? amount / static_cast<double>(result.ticks) : 0.0;
}

// Runs the monitor for `seconds` at `refreshMs`, after a first tick to settle start-up.
Result Run(linux_session::LinuxSession& session, int refreshMs, double seconds) {
  console::ConsoleFrontEnd frontEnd({session.port(), session.Display(), session.clock(),
                                     session.perf(), session.instance(), session.environment(),
                                     session.shellOpen(), false, session.SignalFd()});
  // The refresh time as a start value, as --refresh gives it: start-up sets the timer from it.
  frontEnd.app.main.start.refreshTime = refreshMs;
  Result result;
  bool measuring = false;
  Clock::time_point start;
  std::pair<double, double> cpuStart;
  std::uint64_t ticksStart = 0;
  std::uint64_t wakeupsStart = 0;
  frontEnd.AfterTick([&] {
    const auto now = Clock::now();
    if (!measuring) {
      measuring = true;
      start = now;
      cpuStart = CpuSeconds();
      ticksStart = frontEnd.loop.TicksRun();
      wakeupsStart = frontEnd.loop.Wakeups();
      return;
    }
    if (std::chrono::duration<double>(now - start).count() >= seconds) {
      result.wall = std::chrono::duration<double>(now - start).count();
      const auto [user, system] = CpuSeconds();
      result.cpu = user - cpuStart.first + system - cpuStart.second;
      result.system = system - cpuStart.second;
      result.ticks = frontEnd.loop.TicksRun() - ticksStart;
      result.wakeups = frontEnd.loop.Wakeups() - wakeupsStart;
      frontEnd.app.main.mnuExit_Click();
    }
  });
  frontEnd.Run();
  return result;
}

// Sleeps `ticks` seconds one at a time as the loop does (ppoll), reading /proc/stat and
// /proc/meminfo after each wake-up as the counters do. CPU time a tick, in seconds.
double Floor(int ticks) {
  const int stat = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  const int meminfo = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (stat < 0 || meminfo < 0 || ticks <= 0) return 0;
  static std::array<char, 16384> buffer;
  const auto [user0, system0] = CpuSeconds();
  for (int i = 0; i < ticks; ++i) {
    const timespec second{1, 0};
    ppoll(nullptr, 0, &second, nullptr);
    for (const int fd : {stat, meminfo}) {
      if (pread(fd, buffer.data(), buffer.size(), 0) < 0) return 0;
    }
  }
  const auto [user1, system1] = CpuSeconds();
  close(stat);
  close(meminfo);
  return (user1 - user0 + system1 - system0) / ticks;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  RunOptions options;
  options.port = PortChoice::kVirtual;
  const std::string lock = "/tmp/lumeroth-idle-run-" + std::to_string(getpid()) + ".lock";
  linux_session::LinuxSession session("console_idle_run", options, {1, 0, 0}, {lock});
  if (session.Begin() != linux_session::LinuxSession::Start::kRun) return 1;

  const Result idle = Run(session, 1000, seconds);
  std::printf(
      "1 s refresh, %.0f s: %llu ticks, %llu wake-ups (%.2f per tick), CPU %.3f s (%.3f s in "
      "the kernel) = %.4f%% of one core, %.0f us a tick\n",
      idle.wall, static_cast<unsigned long long>(idle.ticks),
      static_cast<unsigned long long>(idle.wakeups),
      PerTick(idle, static_cast<double>(idle.wakeups)), idle.cpu, idle.system,
      100.0 * idle.cpu / idle.wall, 1e6 * PerTick(idle, idle.cpu));

  const Result fast = Run(session, 1, 5.0);
  std::printf(
      "1 ms refresh, %.0f s: %.0f ticks a second, %.2f wake-ups per tick, CPU %.0f%% of one "
      "core, %.0f us a tick\n",
      fast.wall, static_cast<double>(fast.ticks) / fast.wall,
      PerTick(fast, static_cast<double>(fast.wakeups)), 100.0 * fast.cpu / fast.wall,
      1e6 * PerTick(fast, fast.cpu));
  unlink(lock.c_str());

  const double floor = Floor(std::clamp(static_cast<int>(seconds), 1, 20));
  std::printf(
      "the floor of a 1 s tick (a sleep, /proc/stat and /proc/meminfo read): %.0f us a tick; "
      "the monitor's own part of the 1 s tick: %.0f us\n",
      1e6 * floor, 1e6 * (PerTick(idle, idle.cpu) - floor));
  return 0;
}
