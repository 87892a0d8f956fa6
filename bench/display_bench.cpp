// The frame transfer and the buffer clear, with the port writes themselves taken out of the
// picture (a port that does nothing) and with the virtual display decoding every write.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "display/noritake_vfd.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_port.h"
#include "tests/virtual_display/reference_decoder.h"
#include "virtual_display/virtual_display.h"

namespace {

using lumeroth::modNoritakeVFD;

void FillRandomly(modNoritakeVFD& vfd) {
  std::mt19937 random(8);
  std::bernoulli_distribution lit(0.3);
  for (int y = 0; y < lumeroth::PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < lumeroth::PixelBuffer::kWidth; ++x)
      vfd.DisplayBuffer.Set(x, y, lit(random));
  }
}

// Sends the same random frame over and over through `port`.
void SendFrames(benchmark::State& state, lumeroth::PortIO& port) {
  lumeroth::fake::RecordingMessageBoxes boxes;
  lumeroth::fake::FakeClock clock;
  modNoritakeVFD vfd(port, boxes, clock);
  vfd.lPortAddress = 888;
  FillRandomly(vfd);
  for (auto _ : state) {
    vfd.UpdateDisplay();
    benchmark::ClobberMemory();
  }
}

void BM_UpdateDisplayNullPort(benchmark::State& state) {
  lumeroth::fake::NullPort port;
  SendFrames(state, port);
  state.counters["port_writes_per_frame"] = 4224;
}
BENCHMARK(BM_UpdateDisplayNullPort);

void BM_UpdateDisplayVirtualDisplay(benchmark::State& state) {
  lumeroth::VirtualDisplay module(888);
  module.KeepBytes(false);
  SendFrames(state, module);
  if (module.ViolationCount() != 0) state.SkipWithError("the module saw protocol violations");
}
BENCHMARK(BM_UpdateDisplayVirtualDisplay);

// One random frame's 4224 writes, as the driver makes them.
std::vector<lumeroth::fake::PortWrite> RecordFrame() {
  lumeroth::fake::RecordingPort recording;
  lumeroth::fake::RecordingMessageBoxes boxes;
  lumeroth::fake::FakeClock clock;
  modNoritakeVFD vfd(recording, boxes, clock);
  vfd.lPortAddress = 888;
  FillRandomly(vfd);
  vfd.UpdateDisplay();
  return recording.writes;
}

// The decoder alone: one frame's writes fed to the module in software over and over. The
// reference is the decoder as it was before its one-step path.
template <typename Decoder>
void BM_DecodeFrame(benchmark::State& state) {
  const auto writes = RecordFrame();
  Decoder module(888);
  module.KeepBytes(false);
  for (auto _ : state) {
    for (const auto& write : writes) module.DlPortWritePortUshort(write.port, write.value);
    benchmark::ClobberMemory();
  }
  if (module.ViolationCount() != 0) state.SkipWithError("the module saw protocol violations");
  state.counters["port_writes_per_frame"] = static_cast<double>(writes.size());
}
BENCHMARK(BM_DecodeFrame<lumeroth::VirtualDisplay>)->Name("BM_DecodeFrame/VirtualDisplay");

// The same frame handed over a byte at a time, four writes in one call, as the driver hands it
// to the virtual display.
void BM_DecodeFrameWholeBytes(benchmark::State& state) {
  const auto writes = RecordFrame();
  lumeroth::VirtualDisplay module(888);
  module.KeepBytes(false);
  for (auto _ : state) {
    for (std::size_t i = 0; i + 3 < writes.size(); i += 4) {
      module.WriteByteTransfer(writes[i + 1].port, writes[i].value, writes[i + 1].value,
                               writes[i + 2].value);
    }
    benchmark::ClobberMemory();
  }
  if (module.ViolationCount() != 0) state.SkipWithError("the module saw protocol violations");
  state.counters["port_writes_per_frame"] = static_cast<double>(writes.size());
}
BENCHMARK(BM_DecodeFrameWholeBytes)->Name("BM_DecodeFrame/VirtualDisplayWholeBytes");
BENCHMARK(BM_DecodeFrame<lumeroth::reference::ReferenceDecoder>)->Name("BM_DecodeFrame/Reference");

void BM_ClearDisplayBuffer(benchmark::State& state) {
  lumeroth::fake::NullPort port;
  lumeroth::fake::RecordingMessageBoxes boxes;
  lumeroth::fake::FakeClock clock;
  modNoritakeVFD vfd(port, boxes, clock);
  FillRandomly(vfd);
  // Every pixel is stored whatever it held, so clearing a clear buffer costs the same.
  for (auto _ : state) {
    vfd.ClearDisplayBuffer();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearDisplayBuffer);

}  // namespace
