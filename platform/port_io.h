// The program's only port access: one 16-bit write to an I/O port address per call, or, where
// the port allows it, the four writes of one byte at once.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/failure.h"

namespace lumeroth {

class PortIO {
 public:
  virtual ~PortIO() = default;

  // Writes `value` to I/O port `port` as one 16-bit write before returning. Raises a Failure
  // carrying the platform's number and description when the write cannot be made.
  virtual void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) = 0;

  // The display begins a sequence (its initialisation, or a frame). A port that could not be
  // reached is looked for again at the next write after this, and not before: in between,
  // each write fails at once with the failure it last found, so a port that fails every
  // write costs a lookup per frame, not per write. Layers that wrap a port pass it on.
  virtual void LookAgain() {}

  // The four writes that carry one byte over the display link, in their order: `idle` to the
  // control register `base` + 2, `byte` to the data register `base`, then `pulse` and `idle`
  // again to the control register. A port that takes all four in one step, and none of them
  // can fail, does so and returns true; any other port writes nothing and returns false, and
  // the caller makes the four writes one by one.
  virtual bool WriteByteTransfer(std::int32_t /*base*/, std::uint16_t /*idle*/,
                                 std::uint16_t /*byte*/, std::uint16_t /*pulse*/) {
    return false;
  }
  // The same write with its failure handed back rather than raised: nullptr once written,
  // else the failure, valid until the next write. A port that fails every write answers from
  // what it already knows, without the cost of an exception each time; the default raises
  // and catches. (A failure may still be raised, as DlPortWritePortUshort does.)
  virtual const Failure* TryWrite(std::int32_t port, std::uint16_t value) {
    try {
      DlPortWritePortUshort(port, value);
      return nullptr;
    } catch (const Failure& failure) {
      caught_ = failure;
      return &*caught_;
    }
  }

 private:
  std::optional<Failure> caught_;
};

}  // namespace lumeroth
