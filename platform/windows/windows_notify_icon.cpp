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

std::uint32_t Word(const NotifyRecord& record, std::size_t at) {
  return std::uint32_t{record[at]} | std::uint32_t{record[at + 1]} << 8 |
         std::uint32_t{record[at + 2]} << 16 | std::uint32_t{record[at + 3]} << 24;
}

template <typename Handle>
Handle Widen(std::uint32_t word) {
  return reinterpret_cast<Handle>(static_cast<INT_PTR>(static_cast<std::int32_t>(word)));
}

NOTIFYICONDATAA Decode(const NotifyRecord& record) {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof data);
  const std::uint32_t size = Word(record, 0);
  data.cbSize = size == kNotifyRecordSize ? static_cast<DWORD>(kNativeSize) : size;
  data.hWnd = Widen<HWND>(Word(record, 4));
  data.uID = Word(record, 8);
  data.uFlags = Word(record, 12);
  data.uCallbackMessage = Word(record, 16);
  data.hIcon = Widen<HICON>(Word(record, 20));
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
