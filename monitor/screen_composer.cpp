#include <algorithm>

#include "display/noritake_vfd.h"
#include "graphics/vfd_text.h"
#include "monitor/number_format.h"
#include "monitor/system_info.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/numeric.h"
#include "platform/perf_data.h"

namespace lumeroth {
namespace {

// Where each item of the screen goes: x, y and field width in pixels.
struct TextPlace {
  std::int16_t x;
  std::int16_t y;
  std::int16_t width;
  std::int32_t align;
};
constexpr TextPlace kDate{2, 0, 62, text_align::kLeft};
constexpr TextPlace kTime{63, 0, 64, text_align::kRight};
constexpr TextPlace kCPULabel{28, 48, 0, text_align::kLeft};
constexpr TextPlace kCPUValue{58, 48, 40, text_align::kRight};
constexpr TextPlace kMemLabel{24, 56, 0, text_align::kLeft};
constexpr TextPlace kMemValue{54, 56, 48, text_align::kRight};

constexpr std::int16_t kGraphX = 2;
constexpr std::int16_t kGraphY = 8;
constexpr std::int16_t kGraphWidth = 123;
constexpr std::int16_t kGraphHeight = 38;

constexpr double kPercentPerIconLevel = 20.0;
constexpr double kLowestIconLevel = 0.0;
constexpr double kHighestIconLevel = 5.0;
constexpr double kBytesPerMegabyte = 1048576.0;

// Memory is held in 64 bits so that machines with more than 2 GiB available show it; a value
// beyond even that is an overflow, as any whole number out of its range is.
double RoundToWholeBytes(double value) {
  const double whole = numeric::RoundHalfEven(value);
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!(whole >= -kLimit && whole < kLimit)) RaiseOverflow();
  return whole;
}

// The tray level of a CPU value: CPU / 20 rounded half to even. Only levels 0..5 have a
// picture, so a value outside 0..100 (beyond 110 or below -10) shows the nearest one.
std::int16_t IconLevel(double dCPU) {
  const double level = numeric::RoundHalfEven(dCPU / kPercentPerIconLevel);
  return numeric::RoundToInt16(std::clamp(level, kLowestIconLevel, kHighestIconLevel));
}

}  // namespace

void modSystemInfo::RefreshScreen() {
  if (!bCountersOpen) return;

  // Receives the status of both counter reads; nothing looks at it.
  std::int32_t status = 0;

  PixelBuffer& buffer = vfd_.DisplayBuffer;
  const auto draw = [&](std::string_view text, const TextPlace& place) {
    DrawText(buffer, text, FontTable, place.x, place.y, place.width, place.align, false);
  };

  vfd_.ClearDisplayBuffer();

  const LocalTime now = clock_.GetLocalTime();
  std::int16_t hour12 = now.hour;
  if (hour12 > 12) hour12 = numeric::Sub16(hour12, 12);
  if (hour12 == 0) hour12 = 12;

  // Month first whatever the regional settings: 3/8/2003.
  ScreenText text;
  text.AppendWhole(now.month);
  text.Append('/');
  text.AppendWhole(now.day);
  text.Append('/');
  text.AppendWhole(now.year);
  draw(text.View(), kDate);

  text.Clear();
  text.AppendWhole(hour12);
  text.Append(':');
  text.AppendTwoDigits(now.minute);
  text.Append(':');
  text.AppendTwoDigits(now.second);
  text.Append(now.hour >= 12 ? "PM" : "AM");
  draw(text.View(), kTime);

  // One collection serves both reads. No status is looked at; the values are used as read.
  perf_.PdhCollectQueryData(hQuery);
  double dValue = perf_.PdhVbGetDoubleCounterValue(hCPUCounter, status);

  draw("CPU: ", kCPULabel);
  text.Clear();
  text.AppendFixed2(dValue);
  text.Append('%');
  draw(text.View(), kCPUValue);

  AddCPUSample(dValue);

  if (iEnableCPUIcon == 1) {
    const std::int16_t iIcon = IconLevel(dValue);
    if (iIcon != iLastIcon) {
      tray_.TrayChangeIcon(iIcon);
      iLastIcon = iIcon;
    }
  }

  dValue = RoundToWholeBytes(perf_.PdhVbGetDoubleCounterValue(hMemCounter, status));
  draw("Mem: ", kMemLabel);
  text.Clear();
  text.AppendFixed2(dValue / kBytesPerMegabyte);
  text.Append("Mb");
  draw(text.View(), kMemValue);

  DrawCPUGraph(kGraphX, kGraphY, kGraphWidth, kGraphHeight);

  if (vfd_.bDisplayOn) vfd_.UpdateDisplay();
}

}  // namespace lumeroth
