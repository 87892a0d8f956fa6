// The terminal front end's notification area: the icons the application makes, and the tray
// icon that the screen shows beside the picture.
#pragma once

#include <cstdint>
#include <map>

#include "frontends/console/console_screen.h"
#include "platform/icon_handles.h"
#include "platform/notify_icon.h"

namespace lumeroth::console {

class ConsoleIconHandles : public IconHandles {
 public:
  std::int32_t CreateIcon(const IconImage& image) override;
  void DestroyIcon(std::int32_t handle) override { icons_.erase(handle); }
  const IconImage* Find(std::int32_t handle) const;

 private:
  std::map<std::int32_t, IconImage> icons_;
  std::int32_t next_ = 1;
};

class ConsoleNotifyIcon : public NotifyIcon {
 public:
  ConsoleNotifyIcon(ConsoleScreen& screen, const ConsoleIconHandles& handles)
      : screen_(screen), handles_(handles) {}
  std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) override;

 private:
  ConsoleScreen& screen_;
  const ConsoleIconHandles& handles_;
  bool added_ = false;
};

}  // namespace lumeroth::console
