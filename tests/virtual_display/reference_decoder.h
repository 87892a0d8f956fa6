// The port-write decoder as it was before the one in virtual_display/ was made faster, kept
// unchanged as the reference that one is compared against, write by write, in the tests and
// the fuzzer: the same picture, state, bytes and violations for any stream of writes. Do not
// improve it; it is the yardstick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "display/display_buffer.h"
#include "platform/port_io.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::reference {

inline constexpr std::int32_t kControlOffset = 2;
inline constexpr std::uint8_t kInvertedControlBits = 0x05;
inline constexpr std::uint8_t kStrobe = 0x04;
inline constexpr std::uint8_t kDataByte = 0x08;
inline constexpr std::uint16_t kDataFlag = 0x100;

inline constexpr std::uint8_t kInitStart = 0x5F;
inline constexpr std::uint8_t kAreaSet = 0x62;
inline constexpr std::uint8_t kLayersOn = 0x24;
inline constexpr std::uint8_t kBrightnessBase = 0x40;
inline constexpr std::uint8_t kBrightnessLast = 0x4F;
inline constexpr std::uint8_t kInitLast = 0x84;
inline constexpr std::uint8_t kSwitchOff = 0x20;
inline constexpr std::uint8_t kSwitchOffSecond = 0x00;
inline constexpr std::uint8_t kSetX = 0x64;
inline constexpr std::uint8_t kSetY = 0x60;

inline constexpr int kBrightest = 15;
inline constexpr int kAreaCount = 16;
inline constexpr int kLastX = PixelBuffer::kWidth - 1;
inline constexpr int kLastY = PixelBuffer::kHeight / 8 - 1;
inline constexpr int kRowsPerPage = 8;

inline std::string Hex(unsigned value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%0*X", digits, value);
  return text.data();
}

inline std::string Port(std::int64_t port) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%s0x%03llX", port < 0 ? "-" : "",
                static_cast<unsigned long long>(port < 0 ? -port : port));
  return text.data();
}

class ReferenceDecoder : public PortIO {
 public:
  // `basePort` is the data register; the control register is basePort + 2.
  explicit ReferenceDecoder(std::int32_t basePort = 888);

  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;

  // The module's dots, 1 = lit, as the module holds them (whether or not it is switched on).
  const PixelBuffer& Picture() const { return picture_; }
  // Switched on by the 0x84 that ends the initialisation, off by 0x20 followed by 0x00.
  bool On() const { return on_; }
  // Brightness level 0..15 (15 brightest), from the last brightness command.
  int Brightness() const { return brightness_; }
  // Write positions; X is -1 / Y is -1 until set. X advances after every data byte.
  int XPosition() const { return x_; }
  int YPosition() const { return y_; }

  // Latched bytes, oldest first, with bit 8 set for data bytes (command bytes are 0..255).
  const std::vector<std::uint16_t>& Bytes() const { return bytes_; }
  void ClearBytes() { bytes_.clear(); }
  // Recording of Bytes() is on from the start; a long run switches it off so memory stays
  // bounded. The picture and the module state are decoded either way.
  void KeepBytes(bool keep) { keepBytes_ = keep; }
  std::size_t PortWrites() const { return portWrites_; }

  // Protocol violations seen so far, in words a person debugging the wiring understands.
  // Only the first kKeptViolations are kept as text; ViolationCount() counts them all.
  const std::vector<std::string>& Violations() const { return violations_; }
  std::size_t ViolationCount() const { return violationCount_; }
  static constexpr std::size_t kKeptViolations = 100;

 private:
  // Where the current byte transfer stands in its four writes: control (strobe low), data,
  // control (strobe high), control (strobe low).
  enum class Transfer { kIdle, kArmed, kLoaded, kStrobed, kLost };
  // What the module takes the next latched byte as.
  enum class Expect { kCommand, kXPosition, kYPosition, kAreaIndex, kAreaFill, kSwitchOffEnd };

  void WriteDataRegister(std::uint8_t value);
  void WriteControlRegister(std::uint8_t wire);
  void Latch(std::uint8_t value, bool isData);
  void Command(std::uint8_t value);
  void Data(std::uint8_t value);
  void Violation(std::string text);

  std::int32_t basePort_;
  PixelBuffer picture_;
  bool on_ = false;
  int brightness_ = 15;
  int x_ = -1;
  int y_ = -1;
  std::vector<std::uint16_t> bytes_;
  bool keepBytes_ = true;
  std::size_t portWrites_ = 0;
  std::vector<std::string> violations_;
  std::size_t violationCount_ = 0;

  std::uint8_t dataRegister_ = 0;
  std::uint8_t control_ = 0;  // logical value, as the link means it
  Transfer transfer_ = Transfer::kIdle;
  bool transferIsData_ = false;
  bool resynchronising_ = false;
  Expect expect_ = Expect::kCommand;
  int area_ = 0;
};

inline ReferenceDecoder::ReferenceDecoder(std::int32_t basePort) : basePort_(basePort) {}

inline void ReferenceDecoder::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  ++portWrites_;
  const bool isData = port == basePort_;
  const std::int64_t controlPort = std::int64_t{basePort_} + kControlOffset;
  const bool isControl = port == controlPort;
  if (!isData && !isControl) {
    Violation("write of " + Hex(value, 4) + " to port " + Port(port) +
              ", which is neither the data register " + Port(basePort_) +
              " nor the control register " + Port(controlPort));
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

inline void ReferenceDecoder::WriteDataRegister(std::uint8_t value) {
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

inline void ReferenceDecoder::WriteControlRegister(std::uint8_t wire) {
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

inline void ReferenceDecoder::Latch(std::uint8_t value, bool isData) {
  if (keepBytes_) {
    bytes_.push_back(isData ? static_cast<std::uint16_t>(kDataFlag | value) : value);
  }
  if (isData) {
    Data(value);
  } else {
    Command(value);
  }
}

inline void ReferenceDecoder::Command(std::uint8_t value) {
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
      if (value == kSwitchOffSecond) {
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

inline void ReferenceDecoder::Data(std::uint8_t value) {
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
  if (y_ > kLastY) {
    Violation("data byte " + Hex(value, 2) + " while Y is " + std::to_string(y_) + ", past 7");
    return;
  }
  for (int bit = 0; bit < kRowsPerPage; ++bit) {
    picture_.Set(x_, y_ * kRowsPerPage + bit, ((value >> bit) & 1) != 0);
  }
  ++x_;
}

inline void ReferenceDecoder::Violation(std::string text) {
  ++violationCount_;
  if (violations_.size() < kKeptViolations) violations_.push_back(std::move(text));
}

// What a port that takes no byte whole receives for one: its four writes.
inline void WriteFourWrites(PortIO& port, std::int32_t base, std::uint16_t idle, std::uint16_t byte,
                            std::uint16_t pulse) {
  port.DlPortWritePortUshort(base + 2, idle);
  port.DlPortWritePortUshort(base, byte);
  port.DlPortWritePortUshort(base + 2, pulse);
  port.DlPortWritePortUshort(base + 2, idle);
}

// The first way `decoder` and `reference` differ in what they report, or "" when they agree.
// The picture, the bytes and the violations are compared in full only when `whole`, as they are the
// costly part.
inline std::string Difference(const VirtualDisplay& decoder, const ReferenceDecoder& reference,
                              bool whole) {
  if (decoder.PortWrites() != reference.PortWrites()) return "port writes";
  if (decoder.On() != reference.On()) return "on";
  if (decoder.Brightness() != reference.Brightness()) return "brightness";
  if (decoder.XPosition() != reference.XPosition()) return "X position";
  if (decoder.YPosition() != reference.YPosition()) return "Y position";
  if (decoder.ViolationCount() != reference.ViolationCount()) {
    return "violation count " + std::to_string(decoder.ViolationCount()) + " against " +
           std::to_string(reference.ViolationCount()) +
           (reference.Violations().empty()
                ? ""
                : ", the reference last: " + reference.Violations().back());
  }
  if (decoder.Bytes().size() != reference.Bytes().size()) return "bytes";
  if (whole && decoder.Bytes() != reference.Bytes()) return "bytes";
  if (whole && decoder.Violations() != reference.Violations()) return "violations";
  if (whole && !(decoder.Picture() == reference.Picture())) return "picture";
  return "";
}

}  // namespace lumeroth::reference
