// The notification area through Shell_NotifyIconA. The program's 88-byte record is laid out
// as the system's first-version NOTIFYICONDATAA for this build: the same 88 bytes in a 32-bit
// program; in a 64-bit one the window and icon handles are 64 bits wide (sign-extended from
// the 32 bits the record carries, as the system's handles are), which makes 104 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/notify_icon.h"

namespace lumeroth::windows_platform {

class WindowsNotifyIcon : public NotifyIcon {
 public:
  // The record in the system's layout. Returns the system's result (non-zero when taken).
  std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) override;
};

// The bytes handed to the system for `record`. cbSize becomes the size of this layout when
// the record says 88; any other value (0 in a record never filled) is passed on as it is, so
// the system refuses it as it would the original.
std::vector<std::uint8_t> NativeNotifyRecord(const NotifyRecord& record);

}  // namespace lumeroth::windows_platform
