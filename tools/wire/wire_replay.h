// Trace replay: a port trace (one write a line, "0x37A 0x0005", as --trace writes it or as
// typed by hand) decoded on the virtual display as the module would take it, frame by frame,
// with every protocol violation placed at its line; optionally sent to a port as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "display/display_buffer.h"
#include "platform/cable_fault.h"
#include "platform/port_io.h"

namespace lumeroth::wire {

struct TraceWrite {
  std::size_t line = 0;  // 1 for the first line of the file
  std::int32_t port = 0;
  std::uint16_t value = 0;
};

struct BrokenLine {
  std::size_t line = 0;
  std::string problem;  // "'0x37A' has no value after the port"
};

struct Trace {
  std::vector<TraceWrite> writes;  // in file order
  std::vector<BrokenLine> broken;  // in file order
};

// Reads every line: "PORT VALUE", each 0x-prefixed hexadecimal or decimal, separated by
// spaces or tabs; LF or CRLF; blank lines and text after '#' are skipped.
Trace ReadTrace(std::istream& in);

// The trace's data register: the lower of two ports 2 apart that it writes to, else 0x378.
std::int32_t TraceBase(const Trace& trace);

// The module's state after a frame, or at the end.
struct ModuleState {
  bool on = false;
  int brightness = 15;
  int x = -1;
  int y = -1;
  int litDots = 0;
};

struct ReplayFrame {
  std::size_t line = 0;  // the trace line that completed it (0: the end of the trace)
  ModuleState state;
  PixelBuffer picture;
};

struct ReplayViolation {
  std::size_t line = 0;
  std::string text;    // the decoder's words (it words the first 100)
  std::string effect;  // what the module does with the write
};

struct ReplayOptions {
  std::vector<CableFault> miswire;  // the decoding module behind a faulty cable
  bool pastBrokenLines = false;     // skip broken lines instead of stopping at the first
  PortIO* sendTo = nullptr;         // also make every write here...
  std::int32_t sendBase = 0;        // ...moved from the trace's base to this one
  // Called for every frame as it completes (to write its picture).
  std::function<void(std::size_t index, const ReplayFrame&)> onFrame;
};

struct ReplayResult {
  std::int32_t base = 0;
  std::size_t writes = 0;  // decoded (and sent)
  std::vector<ReplayFrame> frames;
  std::vector<ReplayViolation> violations;
  std::size_t violationCount = 0;  // all of them, described or not
  std::vector<BrokenLine> broken;  // those met (the first only, when stopping there)
  bool stopped = false;            // at a broken line
  ModuleState end;
};

// A frame is a whole picture sent (the data byte for the last column of the last page), or,
// at the end, what the trace left drawn since the last one. Port failures of `sendTo` pass.
ReplayResult Replay(const Trace& trace, const ReplayOptions& options);

// The summary for standard output. `pictures` names each frame's picture file, if written.
std::string ReplaySummary(const std::string& traceName, const ReplayResult& result,
                          const std::vector<std::string>& pictures);

}  // namespace lumeroth::wire
