// The byte link to the module over the parallel port.
//
// Wiring:
//   data register     base + 0   the byte being carried
//   control register  base + 2   bit 2: strobe, the module takes the byte on its rising edge
//                                bit 3: set for a data byte, clear for a command byte
// Each control value is written as its logical value XOR kInvertedControlBits (bits 0 and 2),
// here and only here: that register value is what the module's protocol asks for, and what
// the virtual display decodes. It is not the PC port's own inversion, which is of bits 0, 1
// and 3 (STROBE, AUTOFD, SELECT IN) between the register and the connector and is left to the
// hardware and the cable, as it always was.
// Every write is 16 bits wide with the byte in the low half.
#include <cstdint>
#include <limits>

#include "display/noritake_vfd.h"
#include "platform/numeric.h"
#include "platform/port_io.h"

namespace lumeroth {
namespace {

constexpr std::int32_t kDataRegisterOffset = 0;
constexpr std::int32_t kControlRegisterOffset = 2;
constexpr std::int16_t kInvertedControlBits = 0x05;

// Logical control values.
constexpr std::int16_t kStrobe = 0x04;
constexpr std::int16_t kDataByte = 0x08;
constexpr std::int16_t kCommandIdle = 0;                  // wire 0x05
constexpr std::int16_t kCommandPulse = kStrobe;           // wire 0x01
constexpr std::int16_t kDataIdle = kDataByte;             // wire 0x0D
constexpr std::int16_t kDataPulse = kDataByte | kStrobe;  // wire 0x09

constexpr std::int16_t kLargestByte = 255;

// The highest base address whose control register is still a 32-bit address.
constexpr std::int32_t kLargestBaseAddress =
    std::numeric_limits<std::int32_t>::max() - kControlRegisterOffset;

// A logical control value as it goes on the wire.
std::uint16_t Wire(std::int16_t control) {
  return static_cast<std::uint16_t>(control ^ kInvertedControlBits);
}

bool IsByte(std::int16_t value) {
  return value >= 0 && value <= kLargestByte;
}

constexpr char kControlRefusal[] =
    "An invalid control command byte was specified (> 1 byte.) [iData = ";
constexpr char kCommandRefusal[] = "An invalid command byte was specified (> 1 byte.) [iData = ";
constexpr char kDataRefusal[] = "An invalid data byte was specified (> 1 byte.) [iData = ";

}  // namespace

void modNoritakeVFD::WritePort(std::int32_t port, std::int16_t value) {
  // Callers pass 0..255 only, so the word's high half is 0. A port that fails every write
  // hands its failure back rather than raising it: thousands a frame must stay cheap.
  if (const Failure* failure = port_.TryWrite(port, static_cast<std::uint16_t>(value))) {
    ReportError(*failure);
  }
}

void modNoritakeVFD::WriteControl(std::int16_t iData) {
  if (!IsByte(iData)) {
    Refuse(kControlRefusal, iData, true);
    return;
  }
  Trap([&] {
    // An address past the 32-bit range is an overflow and nothing is written.
    const std::int32_t control = numeric::Add32(lPortAddress, kControlRegisterOffset);
    WritePort(control, numeric::ToInt16(iData ^ kInvertedControlBits));
  });
}

void modNoritakeVFD::Transfer(std::int16_t iData, std::int16_t idleControl,
                              std::int16_t pulseControl) {
  // A port that takes the whole byte in one step (the virtual display) is handed it so. The
  // three values are bytes and the control register's address is in range here, so none of
  // the four writes could be refused or overflow on the way.
  if (lPortAddress <= kLargestBaseAddress &&
      port_.WriteByteTransfer(lPortAddress, Wire(idleControl), static_cast<std::uint16_t>(iData),
                              Wire(pulseControl))) {
    return;
  }
  TransferWriteByWrite(iData, idleControl, pulseControl);
}

void modNoritakeVFD::TransferWriteByWrite(std::int16_t iData, std::int16_t idleControl,
                                          std::int16_t pulseControl) {
  WriteControl(idleControl);
  Trap([&] { WritePort(lPortAddress + kDataRegisterOffset, iData); });
  WriteControl(pulseControl);
  WriteControl(idleControl);
}

void modNoritakeVFD::WriteCommand(std::int16_t iData) {
  if (!IsByte(iData)) {
    Refuse(kCommandRefusal, iData, true);
    return;
  }
  Transfer(iData, kCommandIdle, kCommandPulse);
}

void modNoritakeVFD::WriteData(std::int16_t iData) {
  if (!IsByte(iData)) {
    Refuse(kDataRefusal, iData, true);
    return;
  }
  Transfer(iData, kDataIdle, kDataPulse);
}

}  // namespace lumeroth
