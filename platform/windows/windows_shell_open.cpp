#include "platform/windows/windows_shell_open.h"

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/windows/utf16.h"

namespace lumeroth::windows_platform {
namespace {

// Our text is UTF-8; the shell's A entry reads the ANSI code page.
std::string ToAnsi(std::string_view text) {
  if (text.empty()) return {};
  const std::wstring utf16 = Utf16(text);
  const int wide = static_cast<int>(utf16.size());
  const int ansi = WideCharToMultiByte(CP_ACP, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (ansi <= 0) return std::string(text);
  std::string result(static_cast<std::size_t>(ansi), '\0');
  WideCharToMultiByte(CP_ACP, 0, utf16.data(), wide, result.data(), ansi, nullptr, nullptr);
  return result;
}

}  // namespace

bool WindowsShellOpen::OpenDocument(std::string_view address) {
  const std::string file = ToAnsi(address);
  HINSTANCE result = ShellExecuteA(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace lumeroth::windows_platform
