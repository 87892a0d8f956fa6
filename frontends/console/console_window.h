// The terminal front end's hidden main window and its timer, both driven by the loop.
#pragma once

#include <cstdint>

#include "frontends/console/console_loop.h"
#include "platform/main_window.h"
#include "platform/timer.h"

namespace lumeroth::console {

class ConsoleTimer : public Timer {
 public:
  explicit ConsoleTimer(ConsoleLoop& loop);
  void SetInterval(std::int32_t milliseconds) override;
  std::int32_t Interval() const override { return interval_; }
  std::int32_t MaximumInterval() const override { return 0x7FFFFFFF; }

 private:
  ConsoleLoop& loop_;
  std::int32_t interval_ = kInitialTimerInterval;
};

class ConsoleMainWindow : public MainWindow {
 public:
  explicit ConsoleMainWindow(ConsoleLoop& loop) : loop_(loop) {}
  std::int32_t hWnd() const override { return 1; }
  std::int32_t LogicalDpiX() const override { return 96; }
  void SetWindowStateNormal() override {}
  void SetForegroundWindow() override {}
  void Destroy() override { loop_.Stop(); }
  // Stopping the loop ends every nested one; the boxes see it and stop waiting.
  void EndModalLoops() override { loop_.Stop(); }

 private:
  ConsoleLoop& loop_;
};

}  // namespace lumeroth::console
