#include "frontends/console/console_tray.h"

#include <string>

namespace lumeroth::console {

std::int32_t ConsoleNotifyIcon::Shell_NotifyIconA(std::uint32_t dwMessage,
                                                  const NotifyRecord& record) {
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(record[at]) |
           static_cast<std::uint32_t>(record[at + 1]) << 8 |
           static_cast<std::uint32_t>(record[at + 2]) << 16 |
           static_cast<std::uint32_t>(record[at + 3]) << 24;
  };
  const std::uint32_t flags = word(12);
  const auto handle = static_cast<std::int32_t>(word(20));
  switch (dwMessage) {
    case notify_message::kAdd:
      if (added_ || word(0) != kNotifyRecordSize) return 0;
      added_ = true;
      break;
    case notify_message::kModify:
      if (!added_) return 0;
      break;
    case notify_message::kDelete:
      if (!added_ || word(4) == 0) return 0;
      added_ = false;
      screen_.trayShown = false;
      return 1;
    default:
      return 0;
  }
  screen_.trayShown = true;
  if (flags & notify_flag::kIcon) screen_.trayImage = handles_.Find(handle);
  if (flags & notify_flag::kTip) {
    std::string tip;
    for (std::size_t i = 24; i < kNotifyRecordSize && record[i] != 0; ++i) {
      tip += static_cast<char>(record[i]);
    }
    screen_.trayTip = tip;
  }
  return 1;
}

}  // namespace lumeroth::console
