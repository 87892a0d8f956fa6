#include "frontends/linux_session/linux_session.h"

#include <csignal>
#include <cstdio>
#include <utility>

#include "platform/failure.h"
#include "shell/frm_main.h"

namespace lumeroth::linux_session {

std::string PortList() {
  linux_platform::LinuxPortSystem system;
  return linux_platform::PortListing(linux_platform::DescribeParports(system));
}

LinuxSession::LinuxSession(std::string program, const RunOptions& options, ProgramVersion version,
                           const SessionPaths& paths)
    : program_(std::move(program)),
      options_(options),
      hardware_(options.port == PortChoice::kHardware ||
                (options.port == PortChoice::kAuto &&
                 linux_platform::ParallelPortPresent(portSystem_, options.address))),
      parallelPort_(portSystem_, options.address),
      virtualDisplay_(options.address),
      miswired_(virtualDisplay_, options.miswire, options.address),
      perf_(paths.procRoot),
      instance_(paths.lockPath),
      environment_(version),
      policy_(options_, files_, [this](std::string_view text) { Say(text); }) {
  virtualDisplay_.KeepBytes(false);
  // A file-size limit makes a write fail, which is reported; it must not kill the program
  // with the module lit.
  std::signal(SIGXFSZ, SIG_IGN);
}

LinuxSession::Start LinuxSession::Begin() {
  // Outputs that would overwrite each other or the font are refused before anything runs.
  if (const std::string problem = policy_.CheckPaths(
          {environment_.AppPath() + environment_.PathSeparator() + kFontFileName});
      !problem.empty()) {
    Say(problem);
    return Start::kFailed;
  }
  // The instance check first: a second instance must not touch the first one's files.
  if (instance_.PrevInstance()) {
    alreadyRunning_ = true;
    policy_.Open(true, Wire());
    return Start::kAlreadyRunning;
  }
  if (!instance_.Problem().empty()) Say(instance_.Problem());
  // The module was asked for: reach it before the first write, and say once what is wrong
  // rather than in a box for every write.
  if (hardware_) {
    const linux_platform::LinuxPortIO::Reached reached = parallelPort_.Reach();
    if (!reached.ok && options_.port == PortChoice::kHardware) {
      Say("cannot use the parallel port: " + reached.message);
      policy_.StartFailed();
      return Start::kFailed;
    }
    if (!reached.ok) {
      Say("cannot use the parallel port: " + reached.message +
          "; running on the virtual display instead");
      hardware_ = false;
    } else if (!reached.message.empty()) {
      Say(reached.message);
    }
  }
  if (!policy_.Open(false, Wire())) return Start::kFailed;
  sleep_ = std::make_unique<linux_platform::SleepWatch>(
      "Lumeroth", "Switches the display module off before the machine sleeps");
  SaySleepProblem();
  return Start::kRun;
}

void LinuxSession::SaySleepProblem() {
  if (sleepProblemSaid_ || sleep_->Problem().empty()) return;
  sleepProblemSaid_ = true;
  Say(sleep_->Problem());
}

bool LinuxSession::HandleSleep(frmMain& main) {
  if (!sleep_) return false;
  for (const linux_platform::SleepEvent event : sleep_->Take()) {
    if (event == linux_platform::SleepEvent::kSleeping) {
      main.BeforeSleep();
      FlushTrace();
      sleep_->ReleaseLock();
    } else {
      // Held again before the next sleep can be announced.
      sleep_->TakeLock();
      main.AfterResume();
      FlushTrace();
    }
  }
  SaySleepProblem();
  return sleep_->Fd() >= 0;
}

void LinuxSession::FlushTrace() {
  policy_.FlushTrace();
}

bool LinuxSession::AfterTick(MessageBoxes& boxes) {
  // The virtual display lays its dots out only when asked for them: only when a picture is to
  // be written, not on every tick of a run that writes none.
  const bool pictures = !hardware_ && (!options_.pbm.empty() || !options_.png.empty());
  return policy_.AfterTick(boxes, pictures ? &virtualDisplay_.Picture() : nullptr);
}

void LinuxSession::Finish() {
  policy_.Finish();
}

int LinuxSession::ExitStatus() const {
  return policy_.ExitStatus();
}

void LinuxSession::Say(std::string_view text) const {
  std::fprintf(stderr, "%s: %.*s\n", program_.c_str(), static_cast<int>(text.size()), text.data());
}

}  // namespace lumeroth::linux_session
