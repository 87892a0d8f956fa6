// The module's command sequences: initialisation, brightness, switch-off, write positions and
// the whole-frame transfer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/noritake_vfd.h"
#include "platform/clock.h"
#include "platform/numeric.h"
#include "platform/port_io.h"

namespace lumeroth {
namespace {

constexpr std::uint32_t kInitPauseMilliseconds = 1;
constexpr std::int16_t kAreaCount = 16;
constexpr std::int16_t kBrightestLevel = 15;
constexpr std::int16_t kLastXPosition = 127;
constexpr std::int16_t kLastYPosition = 7;
constexpr std::int16_t kPageCount = 8;
constexpr int kRowsPerPage = 8;

constexpr char kBrightnessRefusal[] = "An invalid brightness level was specified. [iLevel = ";
constexpr char kXPositionRefusal[] = "An invalid X write position was specified. [iPosition = ";
constexpr char kYPositionRefusal[] = "An invalid Y write position was specified. [iPosition = ";

}  // namespace

void modNoritakeVFD::InitializeDisplay() {
  port_.LookAgain();
  holdRepeats_ = true;
  // Sent whole every time, whether or not the display is already on.
  WriteCommand(vfd_command::kInitStart);
  Trap([&] { clock_.Sleep(kInitPauseMilliseconds); });  // the module needs a moment after 0x5F
  for (std::int16_t area = 0; area < kAreaCount; ++area) {
    WriteCommand(vfd_command::kInitArea);   // area set...
    WriteCommand(area);                     // ...for this area...
    WriteData(vfd_command::kInitAreaFill);  // ...filled with 0xFF
  }
  WriteCommand(vfd_command::kInitLayers);      // layers on
  WriteCommand(vfd_command::kBrightnessBase);  // brightest
  WriteCommand(vfd_command::kInitLast);        // last byte of the initialisation
  holdRepeats_ = false;
  HandOverRepeats();
  bDisplayOn = true;
}

void modNoritakeVFD::SetBrightness(std::int16_t iLevel) {
  if (iLevel > kBrightestLevel || iLevel < 0) {
    Refuse(kBrightnessRefusal, iLevel, false);
    return;
  }
  // Level 15 is 0x40, level 0 is 0x4F.
  Trap([&] {
    WriteCommand(
        numeric::Add16(vfd_command::kBrightnessBase, numeric::Sub16(kBrightestLevel, iLevel)));
  });
}

void modNoritakeVFD::TurnDisplayOff() {
  if (!bDisplayOn) return;
  WriteCommand(vfd_command::kSwitchOff);
  WriteCommand(vfd_command::kSwitchOffEnd);
  bDisplayOn = false;
}

void modNoritakeVFD::SetXPosition(std::int16_t iPosition) {
  SetPosition(vfd_command::kSetXPosition, kLastXPosition, kXPositionRefusal, iPosition);
}

void modNoritakeVFD::SetYPosition(std::int16_t iPosition) {
  SetPosition(vfd_command::kSetYPosition, kLastYPosition, kYPositionRefusal, iPosition);
}

void modNoritakeVFD::SetPosition(std::int16_t command, std::int16_t last, std::string_view refusal,
                                 std::int16_t iPosition) {
  if (iPosition > last || iPosition < 0) {
    Refuse(refusal, iPosition, false);
    return;
  }
  WriteCommand(command);
  WriteCommand(iPosition);
}

void modNoritakeVFD::UpdateDisplay() {
  port_.LookAgain();
  holdRepeats_ = true;
  // Each page: its position, then its 128 columns left to right; the module advances X after
  // every data byte. Bit b of a column byte is row 8 * page + b. The bytes of a page are put
  // together row by row, eight columns at a time: a pixel is a byte holding 0 or 1, so eight
  // of them shifted by b in one word are bit b of eight column bytes, none reaching the next.
  // Every index is in range, so no read can fail.
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  const auto& pixels = DisplayBuffer.Pixels();
  for (std::int16_t page = 0; page < kPageCount; ++page) {
    SetXPosition(0);
    SetYPosition(page);
    std::array<std::uint64_t, PixelBuffer::kWidth / kWord> words{};
    for (int bit = 0; bit < kRowsPerPage; ++bit) {
      const std::uint8_t* row =
          &pixels[static_cast<std::size_t>(page * kRowsPerPage + bit) * PixelBuffer::kWidth];
      for (std::size_t w = 0; w < words.size(); ++w) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, row + w * kWord, kWord);
        words[w] |= eight << bit;
      }
    }
    std::array<std::uint8_t, PixelBuffer::kWidth> columns{};
    std::memcpy(columns.data(), words.data(), columns.size());
    for (const std::uint8_t column : columns) WriteData(column);
  }
  holdRepeats_ = false;
  HandOverRepeats();
}

}  // namespace lumeroth
