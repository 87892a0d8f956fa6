#include "platform/windows/dlportio.h"

#include <windows.h>

#include <utility>

#include "platform/failure.h"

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

}  // namespace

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
      HMODULE library =
          LoadLibraryExA(libraryName_.c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (library == nullptr) RaiseSystemError(GetLastError(), libraryName_);
      library_ = library;
    }
    FARPROC entry = GetProcAddress(static_cast<HMODULE>(library_), kEntryName);
    if (entry == nullptr) RaiseSystemError(GetLastError(), libraryName_);
    entry_ = reinterpret_cast<Entry>(reinterpret_cast<void*>(entry));
  }
  entry_(static_cast<unsigned long>(static_cast<std::uint32_t>(port)), value);
}

}  // namespace lumeroth::windows_platform
