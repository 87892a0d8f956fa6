// The program's one notification-area icon and the record that describes it for the whole
// run. Every call hands the whole record to the notification area, whose answer is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/notify_icon.h"
#include "tray/picture.h"

namespace lumeroth {

class MainWindow;

// The mouse-move message; the icon's mouse events come back as it (see the tray callback).
inline constexpr std::uint32_t kTrayCallbackMessage = 512;
inline constexpr std::uint32_t kTrayIconId = 1;

// NOTIFYICONDATA in its first, 88-byte form. All zero until an icon is added.
struct NOTIFYICONDATA {
  static constexpr std::size_t kTipLength = 64;

  std::uint32_t cbSize = 0;
  std::int32_t hWnd = 0;
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  std::int32_t hIcon = 0;
  std::array<char, kTipLength> szTip{};

  // Fills the tip as a fixed-width field: the text and one NUL from the left, spaces after,
  // anything beyond 64 characters cut off.
  void SetTip(std::string_view tip);
  // The record as the notification area reads it: little-endian words, then the tip.
  NotifyRecord Bytes() const;
};

class modSystemTray {
 public:
  explicit modSystemTray(NotifyIcon& notifyIcon) : notifyIcon_(notifyIcon) {}

  NOTIFYICONDATA TrayData;

  // A picture that is not an icon makes the first two do nothing at all.
  void TrayAddIcon(const MainWindow& window, const Picture& picture, std::string_view tip);
  void TrayChangeIcon(const Picture& picture);
  void TrayRemoveIcon();
  // The notification area started again empty (Explorer restarted): the icon, while it is
  // shown, is added again as it stands, with its callback, image and tip. The record itself
  // is left as it is.
  void TrayAddAgain();

 private:
  NotifyIcon& notifyIcon_;
};

}  // namespace lumeroth
