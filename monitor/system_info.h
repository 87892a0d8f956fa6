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

  void OpenCounters();
  void CloseCounters();

  void AddCPUSample(const double& dValue);
  void DrawCPUGraph(std::int16_t iX, std::int16_t iY, std::int16_t iWidth, std::int16_t iHeight);

  // One refresh tick.
  void RefreshScreen();

 private:
  modNoritakeVFD& vfd_;
  PerfData& perf_;
  Clock& clock_;
  LevelIconTray& tray_;
};

}  // namespace lumeroth
