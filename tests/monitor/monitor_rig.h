// A monitor wired to fake counters, a fake clock and a display module in software, with the
// shipped font loaded and the display initialised as start-up leaves it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/noritake_vfd.h"
#include "graphics/vfd_text.h"
#include "monitor/system_info.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_perf_data.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::test {

class RecordingTray : public LevelIconTray {
 public:
  // Reserved so that recording a change does not show up in an allocation count.
  RecordingTray() { levels.reserve(256); }
  void TrayChangeIcon(std::int16_t iLevel) override { levels.push_back(iLevel); }
  std::vector<std::int16_t> levels;
};

struct MonitorRig {
  // `port` replaces the virtual display on the wire when given.
  explicit MonitorRig(PortIO* port = nullptr)
      : vfd(port != nullptr ? *port : display, boxes, clock), info(vfd, perf, clock, tray) {
    perf.values[kCPUCounterPath] = 12.5;
    perf.values[kMemCounterPath] = 300000000.0;
    LoadFont(LUMEROTH_FONT_PATH, info.FontTable, 5, 7);
    vfd.lPortAddress = 888;
    vfd.InitializeDisplay();
    info.OpenCounters();
  }

  // By find, not operator[], which would build a key string on the heap.
  void SetCPU(double value) { perf.values.find(kCPUCounterPath)->second = value; }
  void SetMemory(double bytes) { perf.values.find(kMemCounterPath)->second = bytes; }

  VirtualDisplay display{888};
  fake::RecordingMessageBoxes boxes;
  fake::FakeClock clock;
  modNoritakeVFD vfd;
  fake::FakePerfData perf;
  RecordingTray tray;
  modSystemInfo info;
};

// A monitor on counters of the test's own, with no font loaded, no display initialised and
// no counters opened.
struct BareMonitor {
  explicit BareMonitor(PerfData& perf) : info(vfd, perf, clock, tray) {}

  VirtualDisplay display{888};
  fake::RecordingMessageBoxes boxes;
  fake::FakeClock clock;
  modNoritakeVFD vfd{display, boxes, clock};
  RecordingTray tray;
  modSystemInfo info;
};

// The failure `call` raises, if any.
template <typename Call>
std::optional<Failure> FailureOf(Call&& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

struct PlacedText {
  std::string_view text;
  int x;
  int y;
};

// Texts drawn from their (x, y) with no field, into one blank picture: what those items of
// the screen look like on their own.
inline PixelBuffer TextsAt(const FontTable& font, std::initializer_list<PlacedText> items) {
  PixelBuffer picture;
  for (const PlacedText& item : items) {
    DrawText(picture, item.text, font, static_cast<std::int16_t>(item.x),
             static_cast<std::int16_t>(item.y), 0, text_align::kLeft, false);
  }
  return picture;
}

// The lit pixels of rows top..bottom (inclusive), each row as a string of '#' and '.'.
inline std::vector<std::string> Band(const PixelBuffer& picture, int top, int bottom) {
  std::vector<std::string> rows;
  for (int y = top; y <= bottom; ++y) {
    std::string row;
    for (int x = 0; x < PixelBuffer::kWidth; ++x) row += picture.Get(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A side-by-side account of the rows where two pictures differ, for a failing comparison.
inline std::string PictureDiff(const PixelBuffer& expected, const PixelBuffer& actual) {
  std::string out;
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    std::string want;
    std::string got;
    std::string marks;
    bool differs = false;
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      const bool e = expected.Get(x, y);
      const bool a = actual.Get(x, y);
      want += e ? '#' : '.';
      got += a ? '#' : '.';
      marks += e == a ? ' ' : '^';
      differs = differs || e != a;
    }
    if (!differs) continue;
    out += "row " + std::to_string(y) + "\n  expected " + want + "\n  actual   " + got +
           "\n           " + marks + "\n";
  }
  return out.empty() ? "pictures are the same\n" : out;
}

}  // namespace lumeroth::test
