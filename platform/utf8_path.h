// Paths travel through the program as UTF-8 text. The file system's own paths are UTF-16 on
// some systems, where a plain string would be read in a narrower code page and a folder such
// as "Łukasz 路径" would not be found.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumeroth {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const std::exception&) {
    return std::filesystem::path(std::string(utf8));  // not UTF-8: the bytes as they are
  }
}

}  // namespace lumeroth
