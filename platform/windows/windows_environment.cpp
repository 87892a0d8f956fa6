/*
 * Finds the running executable and derives the program's folder and version from it. The default
 * constructor passes ExecutablePath to ReadVersionResource once and keeps the result, while
 * AppPath asks for the path afresh on each call. Paths are UTF-8 between these functions and
 * become UTF-16 only for the Windows calls.
 */
#include "platform/windows/windows_environment.h"

#include <windows.h>

#include <vector>

#include "platform/windows/system_library.h"
#include "platform/windows/utf16.h"

namespace lumeroth::windows_platform {

WindowsEnvironment::WindowsEnvironment()
    : version_(ReadVersionResource(ExecutablePath()).value_or(ProgramVersion{})) {}

WindowsEnvironment::WindowsEnvironment(ProgramVersion version) : version_(version) {}

std::string WindowsEnvironment::AppPath() const {
  return FolderOf(ExecutablePath());
}

std::string ExecutablePath() {
  // GetModuleFileNameW cuts a long path to the buffer and says so only by filling it.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A path that fits is reported without its terminator, so its length stays below the buffer
    // size. With 260 units, a result of 260 means the path was cut, and the next try has 520.
    if (length < buffer.size()) return Utf8(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<ProgramVersion> ReadVersionResource(const std::string& path) {
  const SystemLibrary library(L"version.dll");
  const auto size = library.Entry<decltype(&::GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
  const auto read = library.Entry<decltype(&::GetFileVersionInfoW)>("GetFileVersionInfoW");
  const auto query = library.Entry<decltype(&::VerQueryValueW)>("VerQueryValueW");
  if (size == nullptr || read == nullptr || query == nullptr) return std::nullopt;

  const std::wstring file = Utf16(path);
  DWORD ignored = 0;
  const DWORD bytes = size(file.c_str(), &ignored);
  if (bytes == 0) return std::nullopt;
  std::vector<char> data(bytes);
  if (!read(file.c_str(), 0, bytes, data.data())) return std::nullopt;
  void* block = nullptr;
  UINT blockSize = 0;
  if (!query(data.data(), L"\\", &block, &blockSize) || blockSize < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  // `block` points into `data`, so the numbers are copied out before the vector goes.
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
  if (info->dwSignature != 0xFEEF04BD) return std::nullopt;
  ProgramVersion version;
  // Each 32-bit half packs two numbers: 0x00020005 in the MS half gives major 2 and minor 5, and
  // 0x00030011 in the LS half gives revision 3, its low word (17) being dropped.
  version.major = static_cast<std::int32_t>(HIWORD(info->dwFileVersionMS));
  version.minor = static_cast<std::int32_t>(LOWORD(info->dwFileVersionMS));
  version.revision = static_cast<std::int32_t>(HIWORD(info->dwFileVersionLS));
  return version;
}

std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  return path.substr(0, separator);
}

}  // namespace lumeroth::windows_platform
