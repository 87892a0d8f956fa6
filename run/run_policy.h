// What every program does around the application with the outputs asked for on its command
// line, the same on every platform: the outputs are checked against each other and against the
// program's inputs before anything starts; a refused second start opens and writes none of
// them; the trace wraps the port; after every tick the trace goes to its file and the virtual
// display's pictures are replaced whole; --ticks ends the run as Exit does; at the end the
// trace is closed and checked; and the exit status says whether every output was written.
//
//   RunPolicy policy(options, files, say);
//   if (problem = policy.CheckPaths({font}); !problem.empty()) -> say, exit kExitUsage
//   policy.Open(alreadyRunning, wire)            // after the instance check, before Form_Load
//   give the application policy.Port(wire)
//   after each tick the main window handled: if (policy.AfterTick(boxes, picture)) close
//   policy.Finish(); return policy.ExitStatus();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_buffer.h"
#include "platform/output_files.h"
#include "platform/port_io.h"
#include "platform/port_trace.h"
#include "shell/command_line.h"

namespace lumeroth {

class MessageBoxes;

class RunPolicy {
 public:
  // `say` writes one line for the user (the program's name goes before it).
  RunPolicy(const RunOptions& options, OutputFiles& files,
            std::function<void(std::string_view)> say);
  RunPolicy(const RunPolicy&) = delete;
  RunPolicy& operator=(const RunPolicy&) = delete;

  // Two outputs on one file, or an output on one of `inputs` (the font): what to say, and the
  // run ends with kExitUsage; empty when every output has a file of its own.
  std::string CheckPaths(const std::vector<std::string>& inputs);

  // After the instance check: a refused start opens nothing and writes nothing, ever. Else
  // the trace is created around `wire`; false when it cannot be (said; the run ends with
  // kExitFailure before any port write).
  bool Open(bool alreadyRunning, PortIO& wire);
  // The port to give the application: the trace, or `wire` itself.
  PortIO& Port(PortIO& wire) { return trace_ ? static_cast<PortIO&>(*trace_) : wire; }
  // The trace, once open; nullptr without one.
  PortTrace* Trace() const { return trace_.get(); }

  // After each tick the main window handled: the trace pushed to its file (a failure in one
  // "Error" box, once; the monitor runs on) and, with `picture` (the virtual display's), the
  // pictures replaced. True once --ticks ticks have run: the front end then closes the
  // program as Exit does.
  bool AfterTick(MessageBoxes& boxes, const PixelBuffer* picture);
  // The trace pushed to its file now (before the machine sleeps), a failure said once.
  void FlushTrace();
  std::int64_t Ticks() const { return ticks_; }

  // Once the main window is closed: the trace's end written and the file closed; a failure
  // is said.
  void Finish();

  // Counts a start-up failure of the front end's own in the exit status.
  void StartFailed() { failed_ = true; }
  // kExitUsage for outputs refused at start-up, kExitAlreadyRunning for a refused start,
  // kExitFailure when an output failed (or start-up did), else kExitOk.
  int ExitStatus() const;

 private:
  struct Picture {
    const std::string& path;
    bool failed = false;
  };
  void WritePicture(Picture& picture, const std::function<std::string()>& encode);
  void SayFailure(const Failure& failure);

  const RunOptions& options_;
  OutputFiles& files_;
  std::function<void(std::string_view)> say_;
  std::unique_ptr<PortTrace> trace_;
  Picture pbm_;
  Picture png_;
  bool refused_ = false;
  bool alreadyRunning_ = false;
  bool failed_ = false;
  bool traceReported_ = false;
  std::int64_t ticks_ = 0;
};

}  // namespace lumeroth
