// The module as the program relies on it, decoded from the port writes.
//
// Wire: data register at base + 0, control register at base + 2. The program writes each
// control value as its logical value XOR 5 (bits 0 and 2), so the logical value is the
// written one XOR 5 (the PC port's own inversion of bits 0, 1 and 3 on the connector is the
// hardware's and plays no part here). Logical bit 2 is
// the strobe: the module latches the data register when it rises. Logical bit 3 at that
// moment tells a data byte (set) from a command byte (clear).
//
// Commands understood (anything else is flagged):
//   0x5F            initialisation start
//   0x62 n, data    area n (0..15) set; the data byte that follows is the area's mode
//   0x24            layers on
//   0x40..0x4F      brightness, level 15 - (byte - 0x40)
//   0x84            last byte of the initialisation: the display is on from here
//   0x20 0x00       switch-off
//   0x64 x          X write position
//   0x60 y          Y write position (page)
// A data byte outside the area set is a picture column: bit b is row 8 * Y + b of column X,
// after which X advances by one.
#include "virtual_display/virtual_display.h"

#include <array>
#include <cstdio>
#include <limits>
#include <utility>

namespace lumeroth {
namespace {

constexpr std::int32_t kControlOffset = 2;
constexpr std::uint8_t kInvertedControlBits = 0x05;
constexpr std::uint8_t kStrobe = 0x04;
constexpr std::uint8_t kDataByte = 0x08;
constexpr std::uint16_t kDataFlag = 0x100;
// What a register write looks like on the wire to the one-step path: no high byte, and then
// the strobe (inverted: set means low) and the data/command bit.
constexpr std::uint16_t kRegisterStrobe = 0xFF00 | kStrobe;
constexpr std::uint16_t kRegisterShape = kRegisterStrobe | kDataByte;
constexpr std::uint16_t kWireStrobeLow = kStrobe;

constexpr std::uint8_t kInitStart = 0x5F;
constexpr std::uint8_t kAreaSet = 0x62;
constexpr std::uint8_t kLayersOn = 0x24;
constexpr std::uint8_t kBrightnessBase = 0x40;
constexpr std::uint8_t kBrightnessLast = 0x4F;
constexpr std::uint8_t kInitLast = 0x84;
constexpr std::uint8_t kSwitchOff = 0x20;
constexpr std::uint8_t kSwitchOffEnd = 0x00;
constexpr std::uint8_t kSetX = 0x64;
constexpr std::uint8_t kSetY = 0x60;

constexpr int kBrightest = 15;
constexpr int kAreaCount = 16;
constexpr int kLastX = PixelBuffer::kWidth - 1;
constexpr int kLastY = PixelBuffer::kHeight / 8 - 1;
constexpr int kRowsPerPage = 8;

std::string Hex(unsigned value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%0*X", digits, value);
  return text.data();
}

std::string Port(std::int64_t port) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%s0x%03llX", port < 0 ? "-" : "",
                static_cast<unsigned long long>(port < 0 ? -port : port));
  return text.data();
}

}  // namespace

VirtualDisplay::VirtualDisplay(std::int32_t basePort)
    : basePort_(basePort), controlPort_(std::int64_t{basePort} + kControlOffset) {}

void VirtualDisplay::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  ++portWrites_;
  // The link carries every byte the same way: control with the strobe low, the byte, the strobe
  // raised, the strobe lowered. A write of that shape, where the transfer stands, is taken in
  // one step here, the very step the full decoding would take; everything else goes there.
  const auto mode = static_cast<std::uint16_t>(transferIsData_ ? kDataByte : 0);
  switch (transfer_) {
    case Transfer::kIdle:
      if (port == controlPort_ && (value & kRegisterStrobe) == kWireStrobeLow) {
        control_ = static_cast<std::uint8_t>(value ^ kInvertedControlBits);
        transferIsData_ = (value & kDataByte) != 0;
        transfer_ = Transfer::kArmed;
        return;
      }
      break;
    case Transfer::kArmed:
      if (port == basePort_ && value <= 0xFF) {
        dataRegister_ = static_cast<std::uint8_t>(value);
        transfer_ = Transfer::kLoaded;
        resynchronising_ = false;
        return;
      }
      break;
    case Transfer::kLoaded:
      // Every way into a loaded transfer lowered the strobe, so this is its rising edge.
      if (port == controlPort_ && (value & kRegisterShape) == mode) {
        control_ = static_cast<std::uint8_t>(value ^ kInvertedControlBits);
        transfer_ = Transfer::kStrobed;
        // Most bytes of a frame are picture columns where the positions point: stored here,
        // with no call in the way. Anything else is latched in full.
        if (transferIsData_ && !keepBytes_ && ColumnInPlace()) {
          StoreColumn(dataRegister_);
          return;
        }
        Latch(dataRegister_, transferIsData_);
        return;
      }
      break;
    case Transfer::kStrobed:
      if (port == controlPort_ && (value & kRegisterShape) == (kWireStrobeLow | mode)) {
        control_ = static_cast<std::uint8_t>(value ^ kInvertedControlBits);
        transfer_ = Transfer::kIdle;
        return;
      }
      break;
    case Transfer::kLost:
      break;
  }
  DecodeWrite(port, value);
}

bool VirtualDisplay::WriteByteTransfer(std::int32_t base, std::uint16_t idle, std::uint16_t byte,
                                       std::uint16_t pulse) {
  // From an idle link, a byte sent as the link sends it passes the four one-step cases above
  // in turn; their work is done here at once. The latch falls between the third write and the
  // fourth, which changes nothing it depends on.
  if (transfer_ == Transfer::kIdle && base == basePort_ && byte <= 0xFF &&
      (idle & kRegisterStrobe) == kWireStrobeLow && pulse == (idle ^ kStrobe)) {
    portWrites_ += 4;
    control_ = static_cast<std::uint8_t>(idle ^ kInvertedControlBits);
    transferIsData_ = (idle & kDataByte) != 0;
    dataRegister_ = static_cast<std::uint8_t>(byte);
    resynchronising_ = false;
    if (transferIsData_ && !keepBytes_ && ColumnInPlace()) {
      StoreColumn(dataRegister_);
    } else {
      Latch(dataRegister_, transferIsData_);
    }
    return true;
  }
  return WriteOneByOne(base, idle, byte, pulse);
}

bool VirtualDisplay::WriteOneByOne(std::int32_t base, std::uint16_t idle, std::uint16_t byte,
                                   std::uint16_t pulse) {
  const std::int64_t control = std::int64_t{base} + kControlOffset;
  if (control > std::numeric_limits<std::int32_t>::max()) return false;
  const auto controlPort = static_cast<std::int32_t>(control);
  DlPortWritePortUshort(controlPort, idle);
  DlPortWritePortUshort(base, byte);
  DlPortWritePortUshort(controlPort, pulse);
  DlPortWritePortUshort(controlPort, idle);
  return true;
}

void VirtualDisplay::DecodeWrite(std::int32_t port, std::uint16_t value) {
  const bool isData = port == basePort_;
  const bool isControl = port == controlPort_;
  if (!isData && !isControl) {
    Violation("write of " + Hex(value, 4) + " to port " + Port(port) +
              ", which is neither the data register " + Port(basePort_) +
              " nor the control register " + Port(controlPort_));
    return;
  }
  // A 16-bit write puts its high byte on the next port up (status or EPP address), which
  // the module does not see; the link always sends 0 there.
  if (value > 0xFF) {
    Violation("write of " + Hex(value, 4) + " to port " + Port(port) + " has a non-zero high byte");
  }
  const auto low = static_cast<std::uint8_t>(value & 0xFF);
  if (isData) {
    WriteDataRegister(low);
  } else {
    WriteControlRegister(low);
  }
}

void VirtualDisplay::WriteDataRegister(std::uint8_t value) {
  dataRegister_ = value;
  switch (transfer_) {
    case Transfer::kArmed:
      transfer_ = Transfer::kLoaded;
      resynchronising_ = false;
      break;
    case Transfer::kLost:
      break;
    default:
      Violation("data register written with " + Hex(value, 2) +
                " when the control register had not opened a transfer");
      transfer_ = Transfer::kLost;
      break;
  }
}

void VirtualDisplay::WriteControlRegister(std::uint8_t wire) {
  const auto logical = static_cast<std::uint8_t>(wire ^ kInvertedControlBits);
  const bool rising = (control_ & kStrobe) == 0 && (logical & kStrobe) != 0;
  control_ = logical;
  const bool strobeHigh = (logical & kStrobe) != 0;
  const bool dataMode = (logical & kDataByte) != 0;

  if (!strobeHigh) {
    if (transfer_ == Transfer::kIdle) {
      transfer_ = Transfer::kArmed;
      transferIsData_ = dataMode;
    } else if (transfer_ == Transfer::kStrobed && dataMode == transferIsData_) {
      transfer_ = Transfer::kIdle;
    } else if (transfer_ == Transfer::kLost ||
               (transfer_ == Transfer::kArmed && resynchronising_)) {
      // After a broken transfer a strobe-low write may end it or open the next one.
      transfer_ = Transfer::kArmed;
      transferIsData_ = dataMode;
      resynchronising_ = true;
    } else {
      Violation("control register written with " + Hex(wire, 2) +
                " (strobe low) in the middle of a transfer");
      transfer_ = Transfer::kArmed;
      transferIsData_ = dataMode;
      resynchronising_ = true;
    }
  } else {
    if (transfer_ == Transfer::kLoaded && dataMode == transferIsData_) {
      transfer_ = Transfer::kStrobed;
    } else if (transfer_ != Transfer::kLost) {
      Violation("strobe raised (control register " + Hex(wire, 2) + ") " +
                (transfer_ == Transfer::kLoaded ? "with the data/command bit changed"
                                                : "without a byte placed for it"));
      transfer_ = Transfer::kLost;
    }
  }

  // The module latches on the edge whatever the shape around it.
  if (rising) Latch(dataRegister_, dataMode);
}

void VirtualDisplay::Latch(std::uint8_t value, bool isData) {
  if (keepBytes_) {
    bytes_.push_back(isData ? static_cast<std::uint16_t>(kDataFlag | value) : value);
  }
  if (isData) {
    Data(value);
  } else {
    Command(value);
  }
}

void VirtualDisplay::Command(std::uint8_t value) {
  switch (expect_) {
    case Expect::kXPosition:
      x_ = value;
      expect_ = Expect::kCommand;
      return;
    case Expect::kYPosition:
      y_ = value;
      expect_ = Expect::kCommand;
      return;
    case Expect::kAreaIndex:
      if (value >= kAreaCount)
        Violation("area set for area " + std::to_string(value) + ", past 15");
      area_ = value;
      expect_ = Expect::kAreaFill;
      return;
    case Expect::kAreaFill:
      Violation("area set for area " + std::to_string(area_) + " got command " + Hex(value, 2) +
                " where its data byte belongs");
      expect_ = Expect::kCommand;
      break;
    case Expect::kSwitchOffEnd:
      expect_ = Expect::kCommand;
      if (value == kSwitchOffEnd) {
        on_ = false;
        return;
      }
      Violation("switch-off 0x20 followed by " + Hex(value, 2) + " instead of 0x00");
      break;
    case Expect::kCommand:
      break;
  }

  if (value >= kBrightnessBase && value <= kBrightnessLast) {
    brightness_ = kBrightest - (value - kBrightnessBase);
    return;
  }
  switch (value) {
    case kInitStart:
    case kLayersOn:
      return;
    case kAreaSet:
      expect_ = Expect::kAreaIndex;
      return;
    case kInitLast:
      on_ = true;
      return;
    case kSwitchOff:
      expect_ = Expect::kSwitchOffEnd;
      return;
    case kSetX:
      expect_ = Expect::kXPosition;
      return;
    case kSetY:
      expect_ = Expect::kYPosition;
      return;
    default:
      Violation("unknown command byte " + Hex(value, 2));
      return;
  }
}

bool VirtualDisplay::ColumnInPlace() const {
  return expect_ == Expect::kCommand && x_ >= 0 && x_ <= kLastX && y_ >= 0 && y_ <= kLastY;
}

void VirtualDisplay::StoreColumn(std::uint8_t value) {
  pages_[static_cast<std::size_t>(y_)][static_cast<std::size_t>(x_)] = value;
  pictureStale_ = true;
  ++x_;
}

void VirtualDisplay::Data(std::uint8_t value) {
  if (ColumnInPlace()) {
    StoreColumn(value);
    return;
  }
  if (expect_ == Expect::kAreaFill) {
    expect_ = Expect::kCommand;
    return;
  }
  if (expect_ != Expect::kCommand) {
    Violation("data byte " + Hex(value, 2) + " where a command argument belongs");
    expect_ = Expect::kCommand;
    return;
  }
  if (x_ < 0 || y_ < 0) {
    Violation("data byte " + Hex(value, 2) + " before the X and Y write positions were set");
    return;
  }
  if (x_ > kLastX) {
    Violation("data byte " + Hex(value, 2) + " while X is " + std::to_string(x_) + ", past 127");
    return;
  }
  Violation("data byte " + Hex(value, 2) + " while Y is " + std::to_string(y_) + ", past 7");
}

const PixelBuffer& VirtualDisplay::Picture() const {
  if (pictureStale_) {
    // Row by row, so each row's 128 dots come from one page in one sweep.
    for (int row = 0; row < PixelBuffer::kHeight; ++row) {
      const auto& page = pages_[static_cast<std::size_t>(row / kRowsPerPage)];
      const int bit = row % kRowsPerPage;
      for (int x = 0; x < PixelBuffer::kWidth; ++x) {
        picture_.Set(x, row, ((page[static_cast<std::size_t>(x)] >> bit) & 1) != 0);
      }
    }
    pictureStale_ = false;
  }
  return picture_;
}

void VirtualDisplay::Violation(std::string text) {
  ++violationCount_;
  if (violations_.size() < kKeptViolations) violations_.push_back(std::move(text));
}

}  // namespace lumeroth
