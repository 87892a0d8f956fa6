// The notification area: one call that adds, modifies or deletes an icon described by the
// 88-byte notification record (cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon as 32-bit
// little-endian words, then a 64-byte tip in the ANSI code page).
#pragma once

#include <array>
#include <cstdint>

namespace lumeroth {

inline constexpr std::uint32_t kNotifyRecordSize = 88;
using NotifyRecord = std::array<std::uint8_t, kNotifyRecordSize>;

namespace notify_message {
inline constexpr std::uint32_t kAdd = 0;     // NIM_ADD
inline constexpr std::uint32_t kModify = 1;  // NIM_MODIFY
inline constexpr std::uint32_t kDelete = 2;  // NIM_DELETE
}  // namespace notify_message

namespace notify_flag {
inline constexpr std::uint32_t kMessage = 1;  // NIF_MESSAGE: uCallbackMessage is valid
inline constexpr std::uint32_t kIcon = 2;     // NIF_ICON: hIcon is valid
inline constexpr std::uint32_t kTip = 4;      // NIF_TIP: szTip is valid
}  // namespace notify_flag

class NotifyIcon {
 public:
  virtual ~NotifyIcon() = default;

  // Returns non-zero when the notification area took the request. Never raises.
  virtual std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) = 0;
};

}  // namespace lumeroth
