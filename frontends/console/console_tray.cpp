/*
 * Answers tray icon calls: NotifyIconState accepts or refuses the record, and only an accepted one
 * changes what the screen shows.
 */
#include "frontends/console/console_tray.h"

#include <string>

namespace lumeroth::console {

std::int32_t ConsoleNotifyIcon::Shell_NotifyIconA(std::uint32_t dwMessage,
                                                  const NotifyRecord& record) {
  switch (state_.Apply(dwMessage, record)) {
    case NotifyIconState::Change::kRefused:
      return 0;
    case NotifyIconState::Change::kRemoved:
      // Image and tip stay as they were; the screen reads them only while trayShown is set.
      screen_.trayShown = false;
      return 1;
    case NotifyIconState::Change::kShown:
      break;
  }
  screen_.trayShown = true;
  screen_.trayImage = handles_.Find(state_.IconHandle());
  screen_.trayTip = state_.Tip();
  return 1;
}

}  // namespace lumeroth::console
