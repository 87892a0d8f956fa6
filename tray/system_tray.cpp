/*
 * Keeps one record of the tray icon and sends it whole, as 88 bytes, with each add, change or
 * delete. TrayAddIcon fills every field, and the later calls alter just the flags and the image,
 * relying on the window and id already stored. The flags also serve as state: TrayRemoveIcon
 * zeroes them, and TrayAddAgain takes zero to mean there is nothing to restore.
 */
#include "tray/system_tray.h"

#include <algorithm>
#include <bit>

#include "platform/main_window.h"

namespace lumeroth {
namespace {

// Writes the low byte first whatever the host's byte order: 512 becomes 00 02 00 00.
void PutWord(NotifyRecord& bytes, std::size_t at, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>((word >> (8 * i)) & 0xFFu);
  }
}

}  // namespace

void NOTIFYICONDATA::SetTip(std::string_view tip) {
  szTip.fill(' ');
  const std::size_t copied = std::min(tip.size(), kTipLength);
  std::copy_n(tip.begin(), copied, szTip.begin());
  // A three-character tip gives the text, a NUL at index 3 and 60 spaces; a tip of 64 or more
  // characters fills the field and leaves no room for a NUL.
  if (copied < kTipLength) szTip[copied] = '\0';
}

NotifyRecord NOTIFYICONDATA::Bytes() const {
  NotifyRecord bytes{};
  PutWord(bytes, 0, cbSize);
  // bit_cast keeps the bit pattern of a signed handle, so a negative one passes unchanged.
  PutWord(bytes, 4, std::bit_cast<std::uint32_t>(hWnd));
  PutWord(bytes, 8, uID);
  PutWord(bytes, 12, uFlags);
  PutWord(bytes, 16, uCallbackMessage);
  PutWord(bytes, 20, std::bit_cast<std::uint32_t>(hIcon));
  // The tip begins after six 4-byte words, at offset 24, and its 64 bytes end the record at 88.
  std::transform(szTip.begin(), szTip.end(), bytes.begin() + 24,
                 [](char c) { return std::bit_cast<std::uint8_t>(c); });
  return bytes;
}

void modSystemTray::TrayAddIcon(const MainWindow& window, const Picture& picture,
                                std::string_view tip) {
  if (picture.Type() != picture_type::kIcon) return;
  TrayData.cbSize = kNotifyRecordSize;
  TrayData.hWnd = window.hWnd();
  TrayData.uID = kTrayIconId;
  TrayData.uFlags = notify_flag::kMessage | notify_flag::kIcon | notify_flag::kTip;
  TrayData.uCallbackMessage = kTrayCallbackMessage;
  TrayData.hIcon = picture.Handle();
  TrayData.SetTip(tip);
  notifyIcon_.Shell_NotifyIconA(notify_message::kAdd, TrayData.Bytes());
}

void modSystemTray::TrayChangeIcon(const Picture& picture) {
  if (picture.Type() != picture_type::kIcon) return;
  // With the icon flag alone, the notification area leaves the callback and tip as they were.
  TrayData.uFlags = notify_flag::kIcon;
  TrayData.hIcon = picture.Handle();
  notifyIcon_.Shell_NotifyIconA(notify_message::kModify, TrayData.Bytes());
}

void modSystemTray::TrayAddAgain() {
  if (TrayData.cbSize == 0 || TrayData.uFlags == 0) return;  // never added, or removed
  NOTIFYICONDATA again = TrayData;
  // A change of image leaves just the icon flag in the record, so all three are set again here, on
  // a copy.
  again.uFlags = notify_flag::kMessage | notify_flag::kIcon | notify_flag::kTip;
  notifyIcon_.Shell_NotifyIconA(notify_message::kAdd, again.Bytes());
}

void modSystemTray::TrayRemoveIcon() {
  TrayData.uFlags = 0;
  notifyIcon_.Shell_NotifyIconA(notify_message::kDelete, TrayData.Bytes());
}

}  // namespace lumeroth
