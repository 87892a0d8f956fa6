// Feeds the virtual display arbitrary port writes, then what the driver sends at start-up and
// one whole frame. The garbage may raise any number of protocol flags; what it may not do is
// crash, go wrong in the sanitizers' eyes, or leave the module unable to show the frame that
// a clean start-up and update send afterwards. A stream made only by the driver must decode
// without a single flag. Every write goes to the reference decoder too, which must agree with
// the virtual display after every write on its state and at the end on everything.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/noritake_vfd.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/virtual_display/reference_decoder.h"
#include "virtual_display/virtual_display.h"

namespace {

constexpr std::int32_t kBase = 888;

void CheckState(const lumeroth::VirtualDisplay& display) {
  FUZZ_CHECK(display.Brightness() >= 0 && display.Brightness() <= 15);
  FUZZ_CHECK(display.XPosition() >= -1 && display.XPosition() <= 255);
  FUZZ_CHECK(display.YPosition() >= -1 && display.YPosition() <= 255);
  FUZZ_CHECK(display.Violations().size() <= lumeroth::VirtualDisplay::kKeptViolations);
  FUZZ_CHECK(display.Violations().size() <= display.ViolationCount());
}

// Mostly the two registers, now and then any port at all.
std::int32_t PickPort(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return input.ConsumeIntegral<std::int32_t>();
    case 1:
      return kBase + 1;
    case 2:
    case 3:
    case 4:
      return kBase;
    default:
      return kBase + 2;
  }
}

// Any word, any byte, or one of the link's own control values (so that the garbage often
// looks like a transfer, broken somewhere).
std::uint16_t PickValue(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return input.ConsumeIntegral<std::uint16_t>();
    case 1:
      return input.ConsumeIntegral<std::uint8_t>();
    default:
      return std::array<std::uint16_t, 4>{0x05, 0x01, 0x0D,
                                          0x09}[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
  }
}

// Both decoders take every write; they must agree on the state after each one.
class Tee : public lumeroth::PortIO {
 public:
  Tee(lumeroth::VirtualDisplay& display, lumeroth::reference::ReferenceDecoder& reference)
      : display_(display), reference_(reference) {}
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override {
    display_.DlPortWritePortUshort(port, value);
    reference_.DlPortWritePortUshort(port, value);
    FUZZ_CHECK(lumeroth::reference::Difference(display_, reference_, false).empty());
  }
  // A byte handed over whole: to the virtual display whole, to the reference as four writes.
  bool WriteByteTransfer(std::int32_t base, std::uint16_t idle, std::uint16_t byte,
                         std::uint16_t pulse) override {
    FUZZ_CHECK(display_.WriteByteTransfer(base, idle, byte, pulse));
    lumeroth::reference::WriteFourWrites(reference_, base, idle, byte, pulse);
    FUZZ_CHECK(lumeroth::reference::Difference(display_, reference_, false).empty());
    return true;
  }

 private:
  lumeroth::VirtualDisplay& display_;
  lumeroth::reference::ReferenceDecoder& reference_;
};

void FillFrame(FuzzedDataProvider& input, lumeroth::PixelBuffer& frame) {
  for (int y = 0; y < lumeroth::PixelBuffer::kHeight; ++y) {
    const auto row = input.ConsumeIntegral<std::uint64_t>();
    const auto rest = input.ConsumeIntegral<std::uint64_t>();
    for (int x = 0; x < lumeroth::PixelBuffer::kWidth; ++x) {
      const std::uint64_t bits = x < 64 ? row : rest;
      frame.Set(x, y, ((bits >> (x % 64)) & 1U) != 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  lumeroth::VirtualDisplay display(kBase);
  lumeroth::reference::ReferenceDecoder reference(kBase);
  Tee both(display, reference);
  const bool keepBytes = input.ConsumeBool();
  display.KeepBytes(keepBytes);
  reference.KeepBytes(keepBytes);

  const bool garbage = input.ConsumeBool();
  if (garbage) {
    const auto writes = input.ConsumeIntegralInRange<std::size_t>(0, 4096);
    for (std::size_t i = 0; i < writes && input.remaining_bytes() > 0; ++i) {
      if (input.ConsumeIntegralInRange(0, 7) == 0) {
        const std::uint16_t idle = PickValue(input);
        const std::uint16_t byte = PickValue(input);
        both.WriteByteTransfer(
            kBase, idle, byte,
            input.ConsumeBool() ? static_cast<std::uint16_t>(idle ^ 4) : PickValue(input));
        continue;
      }
      const std::int32_t port = PickPort(input);
      both.DlPortWritePortUshort(port, PickValue(input));
    }
    CheckState(display);
    FUZZ_CHECK(lumeroth::reference::Difference(display, reference, true).empty());
  }

  lumeroth::fake::RecordingMessageBoxes boxes;
  lumeroth::fake::FakeClock clock;
  lumeroth::modNoritakeVFD vfd(both, boxes, clock);
  vfd.lPortAddress = kBase;
  const auto level = input.ConsumeIntegralInRange<std::int16_t>(0, 15);
  FillFrame(input, vfd.DisplayBuffer);

  const std::size_t flagsBefore = display.ViolationCount();
  vfd.InitializeDisplay();
  vfd.SetBrightness(level);
  vfd.UpdateDisplay();
  CheckState(display);
  FUZZ_CHECK(boxes.boxes.empty());
  FUZZ_CHECK(display.On());
  FUZZ_CHECK(display.Brightness() == level);
  FUZZ_CHECK(display.Picture() == vfd.DisplayBuffer);
  if (!garbage) FUZZ_CHECK(display.ViolationCount() == flagsBefore);

  // Whatever came before, the switch-off is understood.
  vfd.TurnDisplayOff();
  FUZZ_CHECK(!display.On());
  FUZZ_CHECK(lumeroth::reference::Difference(display, reference, true).empty());
  return 0;
}
