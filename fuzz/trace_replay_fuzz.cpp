// Feeds the wiring tool's replay an arbitrary trace file, decoded as it stands and behind a
// cable fault the input picks. A broken trace may name any number of lines and the decoding
// may flag anything; what it may not do is crash, go wrong in the sanitizers' eyes, decode a
// write past a broken line when told to stop there, or lose count of its writes and frames.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/cable_fault.h"
#include "tools/wire/wire_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<lumeroth::CableFault> faults = lumeroth::NoticeableSingleFaults();
  const std::size_t pick = data[0] % (faults.size() + 1);
  const bool past = (data[0] & 0x80) != 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const lumeroth::wire::Trace trace = lumeroth::wire::ReadTrace(in);
  for (std::size_t i = 1; i < trace.writes.size(); ++i) {
    FUZZ_CHECK(trace.writes[i - 1].line < trace.writes[i].line);
  }

  lumeroth::wire::ReplayOptions options;
  if (pick < faults.size()) options.miswire = {faults[pick]};
  options.pastBrokenLines = past;
  std::size_t frames = 0;
  options.onFrame = [&frames](std::size_t index, const lumeroth::wire::ReplayFrame&) {
    FUZZ_CHECK(index == frames);
    ++frames;
  };
  const lumeroth::wire::ReplayResult result = lumeroth::wire::Replay(trace, options);
  FUZZ_CHECK(result.frames.size() == frames);
  FUZZ_CHECK(result.writes <= trace.writes.size());
  FUZZ_CHECK(result.violations.size() <= result.violationCount);
  if (!past && !trace.broken.empty() && result.stopped) {
    const std::size_t brokenLine = trace.broken.front().line;
    FUZZ_CHECK(result.writes == 0 || trace.writes[result.writes - 1].line < brokenLine);
  }
  if (past || trace.broken.empty()) FUZZ_CHECK(result.writes == trace.writes.size());
  for (const lumeroth::wire::ReplayFrame& frame : result.frames) {
    FUZZ_CHECK(frame.state.brightness >= 0 && frame.state.brightness <= 15);
    FUZZ_CHECK(frame.state.litDots >= 0 && frame.state.litDots <= 128 * 64);
  }
  const std::string summary = lumeroth::wire::ReplaySummary("t", result, {});
  FUZZ_CHECK(summary.rfind("t: ", 0) == 0);
  return 0;
}
