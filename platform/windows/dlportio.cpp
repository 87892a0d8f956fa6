#include "platform/windows/dlportio.h"

#include <windows.h>

#include <utility>

#include "platform/failure.h"
#include "platform/windows/windows_environment.h"

namespace lumeroth::windows_platform {
namespace {

constexpr bool kSixtyFourBit = sizeof(void*) == 8;

[[noreturn]] void RaiseSystemError(std::uint32_t error, const std::string& what) {
  std::string description = SystemErrorText(error);
  if (error == ERROR_BAD_EXE_FORMAT) {
    // The commonest cause by far: the 32-bit driver copied beside the 64-bit program.
    description += kSixtyFourBit ? " (" + what +
                                       " is not a 64-bit library: this 64-bit program needs the "
                                       "64-bit port-I/O driver, or use the 32-bit program)"
                                 : " (" + what + " is not a 32-bit library)";
  }
  throw Failure(static_cast<std::int32_t>(error), description);
}

std::string SystemFolder() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

}  // namespace

void* LoadFromProgramOrSystemFolder(const std::string& name, bool searchFlags,
                                    std::uint32_t& error) {
  if (searchFlags) {
    HMODULE library = LoadLibraryExA(
        name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    error = library == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (library != nullptr || error != ERROR_INVALID_PARAMETER) return library;
  }
  // A full path is loaded from there only; the altered search path finds the library's own
  // dependencies beside it rather than in the current folder.
  error = ERROR_MOD_NOT_FOUND;
  for (const std::string& folder : {FolderOf(ExecutablePath()), SystemFolder()}) {
    if (folder.empty()) continue;
    const std::string path = folder + "\\" + name;
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library != nullptr) {
      error = ERROR_SUCCESS;
      return library;
    }
    // A library that is there but cannot be loaded says more than one that is not there.
    const DWORD failed = GetLastError();
    if (error == ERROR_MOD_NOT_FOUND) error = failed;
  }
  return nullptr;
}

std::string SystemErrorText(std::uint32_t error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  return result.empty() ? "Error " + std::to_string(error) : result;
}

DlPortIO::DlPortIO(std::string libraryName) : libraryName_(std::move(libraryName)) {}

DlPortIO::~DlPortIO() {
  if (library_ != nullptr) FreeLibrary(static_cast<HMODULE>(library_));
}

void DlPortIO::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  if (entry_ == nullptr) {
    if (library_ == nullptr) {
      std::uint32_t error = ERROR_SUCCESS;
      library_ = LoadFromProgramOrSystemFolder(libraryName_, true, error);
      if (library_ == nullptr) RaiseSystemError(error, libraryName_);
    }
    FARPROC entry = GetProcAddress(static_cast<HMODULE>(library_), kEntryName);
    if (entry == nullptr) RaiseSystemError(GetLastError(), libraryName_);
    entry_ = reinterpret_cast<Entry>(reinterpret_cast<void*>(entry));
  }
  entry_(static_cast<unsigned long>(static_cast<std::uint32_t>(port)), value);
}

}  // namespace lumeroth::windows_platform
