// The program's text is UTF-8; the system's wide entries take UTF-16. Paths, messages and
// the system's own texts cross here, so a folder such as "Łukasz 路径" works whatever the
// ANSI code page is.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lumeroth::windows_platform {

// UTF-8 to UTF-16. Bytes that are not UTF-8 are taken one by one as Windows-1252 characters,
// so no text is lost on the way to the screen.
std::wstring Utf16(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view utf16);
// std::fopen for a UTF-8 path (errno set as it sets it).
std::FILE* OpenFile(const std::string& path, const char* mode);

}  // namespace lumeroth::windows_platform
