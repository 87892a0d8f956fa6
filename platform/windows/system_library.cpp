/*
 * Loads DLLs from the system folder and finds their entries by name. SystemLibrary keeps the
 * module, or the error of a failed load, from LoadSystemLibrary and frees the module when
 * destroyed, so a pointer got from Entry must not outlive the object.
 */
#include "platform/windows/system_library.h"

#include <windows.h>

#include <string>

namespace lumeroth::windows_platform {
namespace {

// Named here: the headers declare them only for Windows 8 and later.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

}  // namespace

bool SearchSystemFolderOnly() {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Looked up at run time, since a direct import would keep the program from starting on a system
  // without the function.
  const auto setDefault = reinterpret_cast<SetDefault>(reinterpret_cast<void*>(
      kernel != nullptr ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr));
  return setDefault != nullptr && setDefault(kSearchSystem32) != FALSE;
}

void* LoadSystemLibrary(const wchar_t* name, std::uint32_t& error) {
  HMODULE module = LoadLibraryExW(name, nullptr, kSearchSystem32);
  error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
  // Without the flag (Windows 7 without its update) the call is refused as a whole.
  if (module != nullptr || error != ERROR_INVALID_PARAMETER) return module;
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    error = GetLastError();
    return nullptr;
  }
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  // The full path fixes which file is loaded, and the altered search path makes its dependencies
  // be looked for from that file's folder.
  module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
  return module;
}

SystemLibrary::SystemLibrary(const wchar_t* name) {
  module_ = LoadSystemLibrary(name, error_);
}

SystemLibrary::~SystemLibrary() {
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

void* SystemLibrary::Address(const char* name) const {
  // A failed load thus gives null for each entry, and callers need only test the entry.
  if (module_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name));
}

}  // namespace lumeroth::windows_platform
