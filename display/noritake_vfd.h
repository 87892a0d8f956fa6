// The display driver: the frame buffer, the byte link over the parallel port, and the
// module's command sequences. The only part of the program that traps failures: refusals
// and error reports go to message boxes, and every sequence runs to its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/display_buffer.h"
#include "platform/failure.h"

namespace lumeroth {

class Clock;
class MessageBoxes;
class PortIO;

// Command bytes of the module.
namespace vfd_command {
inline constexpr std::int16_t kInitStart = 0x5F;       // first byte of the initialisation
inline constexpr std::int16_t kInitArea = 0x62;        // followed by the area index 0..15
inline constexpr std::int16_t kInitAreaFill = 0xFF;    // data byte after each area index
inline constexpr std::int16_t kInitLayers = 0x24;      // after the area loop
inline constexpr std::int16_t kBrightnessBase = 0x40;  // 0x40 + (15 - level)
inline constexpr std::int16_t kInitLast = 0x84;        // last byte of the initialisation
inline constexpr std::int16_t kSwitchOff = 0x20;       // switch-off, followed by 0x00
inline constexpr std::int16_t kSwitchOffEnd = 0x00;    // second byte of the switch-off
inline constexpr std::int16_t kSetXPosition = 0x64;    // followed by 0..127
inline constexpr std::int16_t kSetYPosition = 0x60;    // followed by 0..7
}  // namespace vfd_command

class modNoritakeVFD {
 public:
  modNoritakeVFD(PortIO& port, MessageBoxes& boxes, Clock& clock);

  // Public module state, as the rest of the program reads and writes it.
  PixelBuffer DisplayBuffer;
  std::int32_t lPortAddress = 0;
  bool bDisplayOn = false;

  void ClearDisplayBuffer();

  // Byte link.
  void WriteControl(std::int16_t iData);
  void WriteCommand(std::int16_t iData);
  void WriteData(std::int16_t iData);

  // Controller.
  void InitializeDisplay();
  void SetBrightness(std::int16_t iLevel);
  void TurnDisplayOff();
  void SetXPosition(std::int16_t iPosition);
  void SetYPosition(std::int16_t iPosition);
  void UpdateDisplay();

  // True while one of this driver's message boxes (a refusal or an error report) is open.
  // The shell holds the refresh ticks meanwhile, so a frame never interleaves another
  // byte sequence.
  bool MessageBoxOpen() const { return iOpenBoxes_ > 0; }

 private:
  // Shows a "Data Error" box: prefix, the value (hexadecimal as a 16-bit word, or decimal),
  // then "]".
  void Refuse(std::string_view prefix, std::int16_t value, bool hexadecimal);
  // Shows the "Error" box for a failure that a step raised.
  void ReportError(const Failure& failure);
  // The repeats ReportError held, to the boxes now.
  void HandOverRepeats();
  // One step of a procedure: a failure it raises is reported and the procedure goes on.
  template <typename Step>
  void Trap(Step&& step) {
    try {
      step();
    } catch (const Failure& failure) {
      ReportError(failure);
    }
  }
  // The X and Y write positions differ only in their command, last position and refusal.
  void SetPosition(std::int16_t command, std::int16_t last, std::string_view refusal,
                   std::int16_t iPosition);
  void Transfer(std::int16_t iData, std::int16_t idleControl, std::int16_t pulseControl);
  // The four writes of a byte one by one, each failing on its own. Out of line, so that a port
  // that takes the byte whole is handed it without registers saved for this.
  [[gnu::noinline]] void TransferWriteByWrite(std::int16_t iData, std::int16_t idleControl,
                                              std::int16_t pulseControl);
  // `value` is 0..255: it goes out as a 16-bit word with the byte in its low half.
  void WritePort(std::int32_t port, std::int16_t value);

  PortIO& port_;
  MessageBoxes& boxes_;
  Clock& clock_;
  int iOpenBoxes_ = 0;
  // The last error report's text and the failure it was made for.
  std::string report_;
  std::uint64_t reportId_ = 0;
  bool holdRepeats_ = false;  // in a frame or the initialisation
  std::uint64_t heldRepeats_ = 0;
};

}  // namespace lumeroth
