// What every Linux front end does around the application, whatever its toolkit: choose the
// port (the module when the kernel knows a port at 0x378, else the virtual display), take the
// single-instance check before anything is opened for writing, open the trace, write the
// pictures after every tick (each replaced whole, never truncated), count the ticks, and turn
// the termination signals into a descriptor the event loop watches. The front end owns the
// loop; this object owns the platform's facilities.
//
//   LinuxSession session("lumeroth-console", options, version);
//   switch (session.Begin()) { ... }             // before Form_Load
//   loop: watch session.SignalFd(); on a tick, after frmMain's handler:
//         if (session.AfterTick(app.guard.boxes())) app.main.mnuExit_Click();
//         watch session.SleepFd() too: when readable, session.HandleSleep(app.main)
//   return session.ExitStatus();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_environment.h"
#include "platform/linux/linux_instance.h"
#include "platform/linux/linux_output_files.h"
#include "platform/linux/linux_port.h"
#include "platform/linux/linux_shell_open.h"
#include "platform/linux/proc_perf_data.h"
#include "platform/linux/sleep_watch.h"
#include "platform/linux/termination_signals.h"
#include "platform/port_io.h"
#include "platform/port_trace.h"
#include "run/run_policy.h"
#include "shell/command_line.h"
#include "virtual_display/miswired_port.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth {
class frmMain;
}

namespace lumeroth::linux_session {

// What --list-ports prints: the parallel ports the kernel knows and who holds each.
std::string PortList();

// Where the session's facilities come from; tests put their own paths here.
struct SessionPaths {
  std::string lockPath;  // empty: the per-user default
  std::string procRoot = "/proc";
};

class LinuxSession {
 public:
  // Installs the termination-signal handlers at once, so a signal during start-up is kept.
  LinuxSession(std::string program, const RunOptions& options, ProgramVersion version,
               const SessionPaths& paths = {});
  LinuxSession(const LinuxSession&) = delete;
  LinuxSession& operator=(const LinuxSession&) = delete;

  // What Begin() says to do next.
  enum class Start {
    kRun,             // the check passed and every output is open: Form_Load and run
    kAlreadyRunning,  // another instance runs: Form_Load shows the notice and closes
    kFailed,          // an output could not be opened, or --port hardware could not reach the port
                      // (said on standard error): exit
  };
  // The single-instance check, then the port when the module is wanted (--port hardware, or
  // auto with a port the kernel lists: reached before the first write, and on failure said
  // once; auto then goes on with the virtual display), then the trace. Call once, before Form_Load
  // (which asks the instance check again and gets the same answer).
  Start Begin();

  // After each tick that the main window handled: pushes the trace to its file (a failure in
  // one of `boxes`) and writes the pictures of the virtual display. True once --ticks ticks
  // have run: the front end then closes the program as Exit does.
  bool AfterTick(MessageBoxes& boxes);
  std::int64_t Ticks() const { return policy_.Ticks(); }

  // Readable once HUP, INT, TERM, QUIT or PIPE arrived; the loop then closes the main window.
  int SignalFd() const { return signals_.Fd(); }
  int SignalReceived() const { return signals_.Received(); }

  // Once the main window is closed: the trace's end written and the file closed, a failure
  // said on standard error (and counted in the exit status).
  void Finish();

  // Readable when logind announces that the machine sleeps or has woken; -1 without a system
  // bus (or before Begin(), or for a refused start).
  int SleepFd() const { return sleep_ ? sleep_->Fd() : -1; }
  // The sleep descriptor is readable: before a sleep the module is switched off (and the trace
  // pushed to its file) and only then the sleep let go on; after it the module is initialised
  // again. False once the bus has gone: the loop stops watching.
  bool HandleSleep(frmMain& main);

  // What main returns once the main window is closed: kExitUsage for outputs on one file or
  // on the font, kExitAlreadyRunning for a refused start, kExitFailure when an output or the
  // start-up failed, else kExitOk.
  int ExitStatus() const;

  // "program: text" on standard error.
  void Say(std::string_view text) const;

  bool Hardware() const { return hardware_; }
  // The virtual display when it is the port, else nullptr.
  const VirtualDisplay* Display() const { return hardware_ ? nullptr : &virtualDisplay_; }
  const RunOptions& Options() const { return options_; }

  // The port to give the application, once Begin() has chosen it: the trace or the wire
  // itself, without a layer in between (a frame is over four thousand writes).
  PortIO& port() { return policy_.Port(Wire()); }
  Clock& clock() { return clock_; }
  PerfData& perf() { return perf_; }
  InstanceCheck& instance() { return instance_; }
  Environment& environment() { return environment_; }
  ShellOpen& shellOpen() { return shellOpen_; }

 private:
  // The module, or the virtual display behind the --miswire cable when there is one.
  PortIO& Wire() {
    if (hardware_) return parallelPort_;
    return options_.miswire.empty() ? static_cast<PortIO&>(virtualDisplay_) : miswired_;
  }
  void SaySleepProblem();
  void FlushTrace();

  std::string program_;
  RunOptions options_;
  linux_platform::TerminationSignals signals_;
  linux_platform::LinuxPortSystem portSystem_;
  bool hardware_ = false;
  linux_platform::LinuxPortIO parallelPort_;
  VirtualDisplay virtualDisplay_;
  MiswiredPort miswired_;
  std::unique_ptr<linux_platform::SleepWatch> sleep_;
  bool sleepProblemSaid_ = false;
  linux_platform::LinuxClock clock_;
  linux_platform::ProcPerfData perf_;
  linux_platform::LinuxInstanceCheck instance_;
  linux_platform::LinuxEnvironment environment_;
  linux_platform::LinuxShellOpen shellOpen_;
  linux_platform::LinuxOutputFiles files_;
  RunPolicy policy_;
  bool alreadyRunning_ = false;
};

}  // namespace lumeroth::linux_session
