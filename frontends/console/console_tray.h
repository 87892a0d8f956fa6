// The terminal front end's notification area: the icons the application makes, and the tray
// icon that the screen shows beside the picture.
#pragma once

#include <cstdint>
#include <map>

#include "frontends/console/console_screen.h"
#include "platform/icon_handles.h"
#include "platform/notify_icon.h"

namespace lumeroth::console {

// The terminal draws the images themselves.
class ConsoleIconHandles : public IconHandleTable<IconImage> {
 protected:
  IconImage Make(const IconImage& image) const override { return image; }
};

class ConsoleNotifyIcon : public NotifyIcon {
 public:
  ConsoleNotifyIcon(ConsoleScreen& screen, const ConsoleIconHandles& handles)
      : screen_(screen), handles_(handles) {}
  std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) override;

 private:
  ConsoleScreen& screen_;
  const ConsoleIconHandles& handles_;
  NotifyIconState state_;
};

}  // namespace lumeroth::console
