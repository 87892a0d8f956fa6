/*
 * Carries the trace and picture outputs of one run from the check of their paths to the exit
 * status. Each stage leaves its result in a flag or in the trace: CheckPaths in refused_, Open in
 * alreadyRunning_, a failed picture write in failed_. ExitStatus only reads these, so it belongs
 * after Finish, which closes the trace but keeps the object to be asked.
 */
#include "run/run_policy.h"

#include <utility>

#include "app_support/failure_report.h"
#include "platform/failure.h"
#include "virtual_display/pbm.h"
#include "virtual_display/png_picture.h"

namespace lumeroth {

// The options are held by reference, and each Picture refers to a path inside them, so they must
// outlive the policy.
RunPolicy::RunPolicy(const RunOptions& options, OutputFiles& files,
                     std::function<void(std::string_view)> say)
    : options_(options),
      files_(files),
      say_(std::move(say)),
      pbm_{options_.pbm},
      png_{options_.png} {}

std::string RunPolicy::CheckPaths(const std::vector<std::string>& inputs) {
  struct Named {
    std::string option;
    std::string path;
    std::string identity;
  };
  std::vector<Named> outputs;
  for (const auto& [option, path] :
       {std::pair<const char*, const std::string&>{"--trace", options_.trace},
        {"--pbm", options_.pbm},
        {"--png", options_.png}}) {
    if (!path.empty()) outputs.push_back({option, path, files_.Identity(path)});
  }
  std::string problem;
  for (std::size_t i = 0; i < outputs.size() && problem.empty(); ++i) {
    // An empty identity means the file could not be told apart, so it is compared with nothing;
    // otherwise two unknown files would count as the same one.
    if (outputs[i].identity.empty()) continue;
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[i].identity == outputs[j].identity) {
        problem = outputs[i].option + " and " + outputs[j].option + " name the same file (" +
                  outputs[j].path + "): each output needs a file of its own";
        break;
      }
    }
    for (const std::string& input : inputs) {
      if (problem.empty() && outputs[i].identity == files_.Identity(input)) {
        problem = outputs[i].option + " names " + input +
                  ", which the program reads: an output may not replace it";
      }
    }
  }
  refused_ = !problem.empty();
  return problem;
}

bool RunPolicy::Open(bool alreadyRunning, PortIO& wire) {
  alreadyRunning_ = alreadyRunning;
  // A refused start also returns true: nothing failed here, and ExitStatus reports it through
  // alreadyRunning_.
  if (alreadyRunning || options_.trace.empty()) return true;
  try {
    trace_ = std::make_unique<PortTrace>(wire, options_.trace, files_.TraceOpener());
  } catch (const Failure& failure) {
    SayFailure(failure);
    failed_ = true;
    return false;
  }
  return true;
}

void RunPolicy::SayFailure(const Failure& failure) {
  say_(std::to_string(failure.Number()) + " - " + failure.Description());
}

void RunPolicy::FlushTrace() {
  if (!trace_) return;
  try {
    trace_->Flush();
  } catch (const Failure& failure) {
    SayFailure(failure);
  }
}

void RunPolicy::WritePicture(Picture& picture, const std::function<std::string()>& encode) {
  if (picture.path.empty()) return;
  std::string problem;
  try {
    // The encoder runs inside the try, so a Failure while encoding is reported like a failed
    // write.
    problem = files_.WriteWhole(picture.path, encode());
  } catch (const Failure& failure) {
    problem = "cannot write " + picture.path + ": " + failure.Description();
  }
  if (!problem.empty() && !picture.failed) say_(problem);  // once, not on every tick
  // This flag follows the latest write, while failed_ never goes back. Writes that fail, fail,
  // succeed and fail again give two messages, and the run still ends with kExitFailure.
  picture.failed = !problem.empty();
  failed_ = failed_ || picture.failed;
}

bool RunPolicy::AfterTick(MessageBoxes& boxes, const PixelBuffer* picture) {
  // A refused start writes nothing at all, even while its notice waits for OK.
  if (alreadyRunning_) return false;
  ++ticks_;
  if (trace_) {
    // A trace the file no longer takes says so once, in the same box as a failed write, and
    // stops; the monitor goes on.
    try {
      trace_->Flush();
    } catch (const Failure& failure) {
      if (!traceReported_) ShowErrorReport(boxes, failure);
      traceReported_ = true;
    }
  }
  if (picture != nullptr) {
    WritePicture(pbm_, [&] { return ToPbm(*picture); });
    WritePicture(png_, [&] { return EncodePng(*picture); });
  }
  // A limit of 0 or less means no limit. With a limit of 3, the third call returns true, and so
  // does each later one.
  return options_.ticks > 0 && ticks_ >= options_.ticks;
}

void RunPolicy::Finish() {
  if (!trace_) return;
  try {
    trace_->Close();
  } catch (const Failure& failure) {
    SayFailure(failure);
  }
}

int RunPolicy::ExitStatus() const {
  // The order decides when several apply: refused outputs win over a running copy, and both win
  // over a failed output.
  if (refused_) return kExitUsage;
  if (alreadyRunning_) return kExitAlreadyRunning;
  const bool traceFailed = trace_ && trace_->Failed();
  return failed_ || traceFailed ? kExitFailure : kExitOk;
}

}  // namespace lumeroth
