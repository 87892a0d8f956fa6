/*
 * Converts text between UTF-8 and UTF-16 by calling the system twice, first without a buffer to
 * learn the length, then to fill a string of that size.
 */
#include "platform/windows/utf16.h"

#include <windows.h>

namespace lumeroth::windows_platform {

std::wstring Utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  UINT codePage = CP_UTF8;
  int wide = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  // One invalid byte fails the strict call, so the whole text is read again as Windows-1252: a
  // lone E9 becomes U+00E9, but a valid C5 81 beside it becomes two characters.
  if (wide <= 0) {
    codePage = 1252;
    wide = MultiByteToWideChar(codePage, 0, utf8.data(), size, nullptr, 0);
    if (wide <= 0) return std::wstring(utf8.begin(), utf8.end());
  }
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(codePage, 0, utf8.data(), size, result.data(), wide);
  return result;
}

std::string Utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, result.data(), bytes, nullptr, nullptr);
  return result;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Utf16(path).c_str(), Utf16(mode).c_str());
}

}  // namespace lumeroth::windows_platform
