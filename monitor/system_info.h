// The system monitor: the settings, the performance counters, the CPU history and its graph,
// and the screen composer that does the whole work of one refresh tick.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/font_table.h"

namespace lumeroth {

class Clock;
class PerfData;
class modNoritakeVFD;

// Where the composer puts the tray image of a CPU level (0..5). The shell fills it in with
// the tray icon and its level pictures.
class LevelIconTray {
 public:
  virtual ~LevelIconTray() = default;
  virtual void TrayChangeIcon(std::int16_t iLevel) = 0;
};

inline constexpr char kCPUCounterPath[] = "\\Processor(0)\\% Processor Time";
inline constexpr char kMemCounterPath[] = "\\Memory\\Available Bytes";

class modSystemInfo {
 public:
  static constexpr int kHistorySize = 124;

  modSystemInfo(modNoritakeVFD& vfd, PerfData& perf, Clock& clock, LevelIconTray& tray);

  // Settings; start-up sets them to these defaults again. Readers compare check states with 1.
  std::int32_t lRefreshTime = 1000;
  std::int16_t iEnableCPUIcon = 1;
  std::int16_t iFillGraph = 1;

  ::lumeroth::FontTable FontTable;

  // Performance counters.
  std::int32_t hQuery = 0;
  std::int32_t hCPUCounter = 0;
  std::int32_t hMemCounter = 0;
  bool bCountersOpen = false;

  // Oldest first; all 0 at start.
  std::array<std::int32_t, kHistorySize> CPUHistory{};

  // The level icon the composer last put into the tray.
  std::int16_t iLastIcon = 0;

  // One query with the processor-time and available-memory counters; no status is looked at,
  // and bCountersOpen becomes true whatever the platform returned.
  void OpenCounters();
  // Releases both counters and the query, and sets bCountersOpen back to false so that a
  // tick that still arrives samples nothing.
  void CloseCounters();

  // Shifts the history one place towards the oldest and stores floor(dValue) as the newest.
  void AddCPUSample(const double& dValue);
  // The framed graph of the history, its frame's top-left corner at (iX, iY) and its right
  // and bottom edges iWidth and iHeight further on.
  void DrawCPUGraph(std::int16_t iX, std::int16_t iY, std::int16_t iWidth, std::int16_t iHeight);

  // One refresh tick: compose the whole screen, sample, feed the history and the tray level,
  // and send the frame while the display is on. Nothing at all while the counters are not
  // open. Drawing failures (overflow, index out of range) pass to the caller.
  void RefreshScreen();

 private:
  modNoritakeVFD& vfd_;
  PerfData& perf_;
  Clock& clock_;
  LevelIconTray& tray_;
};

}  // namespace lumeroth
