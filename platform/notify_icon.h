// The notification area: one call that adds, modifies or deletes an icon described by the
// 88-byte notification record (cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon as 32-bit
// little-endian words, then a 64-byte tip in the ANSI code page).
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// A record's fields, its words read little-endian; the tip up to its first NUL.
struct NotifyFields {
  std::uint32_t cbSize = 0;
  std::uint32_t hWnd = 0;
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  std::uint32_t hIcon = 0;
  std::string szTip;
};
NotifyFields DecodeNotifyRecord(const NotifyRecord& record);

// The notification area's rules, for a front end that shows the icon itself: an icon is
// added once (from a whole record), then modified or deleted by the same window and id; any
// other request is refused. What the records set is kept.
class NotifyIconState {
 public:
  enum class Change { kRefused, kShown, kRemoved };
  Change Apply(std::uint32_t dwMessage, const NotifyRecord& record);

  bool Shown() const { return added_; }
  // The icon handle and the tip the records last set (NIF_ICON, NIF_TIP).
  std::int32_t IconHandle() const { return icon_; }
  const std::string& Tip() const { return tip_; }

 private:
  bool added_ = false;
  std::uint32_t hWnd_ = 0;
  std::uint32_t uID_ = 0;
  std::int32_t icon_ = 0;
  std::string tip_;
};

}  // namespace lumeroth
