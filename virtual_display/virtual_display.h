// The display module in software: fed through the same port seam as the hardware, it decodes
// the wire as the module does and keeps what the module would show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display_buffer.h"
#include "platform/port_io.h"

namespace lumeroth {

class VirtualDisplay : public PortIO {
 public:
  // `basePort` is the data register; the control register is basePort + 2.
  explicit VirtualDisplay(std::int32_t basePort = 888);

  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;
  // Decoded exactly as the four writes would be one by one; the link's own byte, at the start
  // of a transfer, in one step. Taken unless the control register's address would be past the
  // 32-bit range.
  bool WriteByteTransfer(std::int32_t base, std::uint16_t idle, std::uint16_t byte,
                         std::uint16_t pulse) override;

  // The module's dots, 1 = lit, as the module holds them (whether or not it is switched on).
  const PixelBuffer& Picture() const;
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

  // A byte's four writes that are not the link's own at the start of a transfer. Out of line,
  // so that the one-step path needs no registers saved for it.
  [[gnu::noinline]] bool WriteOneByOne(std::int32_t base, std::uint16_t idle, std::uint16_t byte,
                                       std::uint16_t pulse);
  // Any write the link's own four-write transfer does not explain, decoded in full.
  void DecodeWrite(std::int32_t port, std::uint16_t value);
  void WriteDataRegister(std::uint8_t value);
  void WriteControlRegister(std::uint8_t wire);
  void Latch(std::uint8_t value, bool isData);
  // A data byte now would be a picture column: no command argument is due and both write
  // positions are on the module.
  bool ColumnInPlace() const;
  // Bit b of `value` is row 8 * Y + b of column X; X moves on to the next column.
  void StoreColumn(std::uint8_t value);
  void Command(std::uint8_t value);
  void Data(std::uint8_t value);
  void Violation(std::string text);

  std::int32_t basePort_;
  std::int64_t controlPort_;
  // The module's memory as the wire fills it: a byte per column of each 8-row page, bit b for
  // row 8 * page + b. A frame stores 1024 of them; the picture is laid out from them only when
  // someone looks.
  std::array<std::array<std::uint8_t, PixelBuffer::kWidth>, PixelBuffer::kHeight / 8> pages_{};
  mutable PixelBuffer picture_;
  mutable bool pictureStale_ = false;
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

}  // namespace lumeroth
