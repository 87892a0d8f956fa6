#include "platform/windows/windows_notify_icon.h"

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <cstring>

namespace lumeroth::windows_platform {
namespace {

// The first-version record ends with its 64-byte tip.
constexpr std::size_t kNativeSize = offsetof(NOTIFYICONDATAA, szTip) + 64;
static_assert(sizeof(void*) != 4 || kNativeSize == kNotifyRecordSize);

template <typename Handle>
Handle Widen(std::uint32_t word) {
  return reinterpret_cast<Handle>(static_cast<INT_PTR>(static_cast<std::int32_t>(word)));
}

NOTIFYICONDATAA Decode(const NotifyRecord& record) {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof data);
  const NotifyFields fields = DecodeNotifyRecord(record);
  data.cbSize =
      fields.cbSize == kNotifyRecordSize ? static_cast<DWORD>(kNativeSize) : fields.cbSize;
  data.hWnd = Widen<HWND>(fields.hWnd);
  data.uID = fields.uID;
  data.uFlags = fields.uFlags;
  data.uCallbackMessage = fields.uCallbackMessage;
  data.hIcon = Widen<HICON>(fields.hIcon);
  // The tip's 64 bytes as they stand, for the system to read up to its NUL.
  std::memcpy(data.szTip, record.data() + 24, 64);
  return data;
}

}  // namespace

std::vector<std::uint8_t> NativeNotifyRecord(const NotifyRecord& record) {
  const NOTIFYICONDATAA data = Decode(record);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&data);
  return std::vector<std::uint8_t>(bytes, bytes + kNativeSize);
}

std::int32_t WindowsNotifyIcon::Shell_NotifyIconA(std::uint32_t dwMessage,
                                                  const NotifyRecord& record) {
  NOTIFYICONDATAA data = Decode(record);
  return ::Shell_NotifyIconA(dwMessage, &data);
}

}  // namespace lumeroth::windows_platform
