#include "frontends/linux_session/linux_session.h"

#include <csignal>
#include <cstdio>
#include <utility>

#include "platform/failure.h"
#include "platform/linux/atomic_file.h"
#include "shell/frm_main.h"
#include "virtual_display/pbm.h"
#include "virtual_display/png_picture.h"

namespace lumeroth::linux_session {

void SessionPort::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  if (trace_ != nullptr) {
    trace_->DlPortWritePortUshort(port, value);
  } else {
    wire_->DlPortWritePortUshort(port, value);
  }
}

void SessionPort::LookAgain() {
  if (trace_ != nullptr) {
    trace_->LookAgain();
  } else {
    wire_->LookAgain();
  }
}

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
      port_(Wire()),
      perf_(paths.procRoot),
      instance_(paths.lockPath),
      environment_(version) {
  virtualDisplay_.KeepBytes(false);
  // A file-size limit makes a write fail, which is reported; it must not kill the program
  // with the module lit.
  std::signal(SIGXFSZ, SIG_IGN);
}

LinuxSession::Start LinuxSession::Begin() {
  begun_ = true;
  // The instance check first: a second instance must not touch the first one's files.
  if (instance_.PrevInstance()) {
    alreadyRunning_ = true;
    return Start::kAlreadyRunning;
  }
  if (!instance_.Problem().empty()) Say(instance_.Problem());
  // The module was asked for: reach it before the first write, and say once what is wrong
  // rather than in a box for every write.
  if (hardware_) {
    const linux_platform::LinuxPortIO::Reached reached = parallelPort_.Reach();
    if (!reached.ok && options_.port == PortChoice::kHardware) {
      Say("cannot use the parallel port: " + reached.message);
      startFailed_ = true;
      return Start::kFailed;
    }
    if (!reached.ok) {
      Say("cannot use the parallel port: " + reached.message +
          "; running on the virtual display instead");
      hardware_ = false;
      port_.Wire(Wire());
    } else if (!reached.message.empty()) {
      Say(reached.message);
    }
  }
  if (!options_.trace.empty()) {
    try {
      trace_ = std::make_unique<PortTrace>(Wire(), options_.trace);
    } catch (const Failure& failure) {
      Say(std::to_string(failure.Number()) + " - " + failure.Description());
      outputFailed_ = true;
      return Start::kFailed;
    }
    port_.Trace(trace_.get());
  }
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

void LinuxSession::WritePicture(const std::string& path, std::string_view bytes, bool& failed) {
  const std::string problem = linux_platform::WriteFileAtomically(path, bytes);
  if (!problem.empty() && !failed) Say(problem);  // once, not on every tick
  failed = !problem.empty();
  outputFailed_ = outputFailed_ || failed;
}

void LinuxSession::FlushTrace() {
  if (!trace_) return;
  // A trace the file no longer takes says so once and stops; the monitor goes on.
  try {
    trace_->Flush();
  } catch (const Failure& failure) {
    Say(std::to_string(failure.Number()) + " - " + failure.Description());
  }
}

bool LinuxSession::AfterTick() {
  // A refused start writes nothing at all, even while its notice waits for OK.
  if (alreadyRunning_) return false;
  ++ticks_;
  FlushTrace();
  if (!hardware_) {
    if (!options_.pbm.empty()) {
      WritePicture(options_.pbm, ToPbm(virtualDisplay_.Picture()), pbmFailed_);
    }
    if (!options_.png.empty()) {
      std::string png;
      try {
        png = EncodePng(virtualDisplay_.Picture());
      } catch (const Failure& failure) {
        if (!pngFailed_) Say(failure.Description());
        pngFailed_ = outputFailed_ = true;
        return options_.ticks > 0 && ticks_ >= options_.ticks;
      }
      WritePicture(options_.png, png, pngFailed_);
    }
  }
  return options_.ticks > 0 && ticks_ >= options_.ticks;
}

void LinuxSession::Finish() {
  if (!trace_) return;
  try {
    trace_->Close();
  } catch (const Failure& failure) {
    Say(std::to_string(failure.Number()) + " - " + failure.Description());
  }
}

int LinuxSession::ExitStatus() const {
  if (alreadyRunning_) return kExitAlreadyRunning;
  const bool traceFailed = trace_ && trace_->Failed();
  return outputFailed_ || traceFailed || startFailed_ ? kExitFailure : kExitOk;
}

void LinuxSession::Say(std::string_view text) const {
  std::fprintf(stderr, "%s: %.*s\n", program_.c_str(), static_cast<int>(text.size()), text.data());
}

}  // namespace lumeroth::linux_session
