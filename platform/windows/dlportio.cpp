#include "platform/windows/dlportio.h"

#include <windows.h>

#include <utility>

#include "platform/failure.h"
#include "platform/windows/utf16.h"
#include "platform/windows/windows_environment.h"

namespace lumeroth::windows_platform {
namespace {

constexpr bool kSixtyFourBit = sizeof(void*) == 8;

std::string DescribeLoadError(std::uint32_t error, const std::string& what) {
  std::string description = SystemErrorText(error, what);
  if (error == ERROR_BAD_EXE_FORMAT) {
    // The commonest cause by far: the 32-bit driver copied beside the 64-bit program.
    description += kSixtyFourBit ? " (" + what +
                                       " is not a 64-bit library: this 64-bit program needs the "
                                       "64-bit port-I/O driver, or use the 32-bit program)"
                                 : " (" + what + " is not a 32-bit library)";
  }
  return description;
}

std::string SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? Utf8(std::wstring_view(folder, length)) : std::string();
}

}  // namespace

void* LoadFromProgramOrSystemFolder(const std::string& name, bool searchFlags,
                                    std::uint32_t& error) {
  if (searchFlags) {
    HMODULE library =
        LoadLibraryExW(Utf16(name).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    error = library == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (library != nullptr || error != ERROR_INVALID_PARAMETER) return library;
  }
  // A full path is loaded from there only; the altered search path finds the library's own
  // dependencies beside it rather than in the current folder.
  error = ERROR_MOD_NOT_FOUND;
  for (const std::string& folder : {FolderOf(ExecutablePath()), SystemFolder()}) {
    if (folder.empty()) continue;
    std::string path = folder;
    path.append("\\").append(name);
    HMODULE library = LoadLibraryExW(Utf16(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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

std::string SystemErrorText(std::uint32_t error, std::string_view subject) {
  // Taken with its inserts as they stand and filled here: the system would read arguments
  // we never passed.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const std::string message =
      length > 0 && text != nullptr ? Utf8(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) LocalFree(text);
  std::string result = FillInserts(message, subject);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  return result.empty() ? "Error " + std::to_string(error) : result;
}

std::string FillInserts(std::string_view message, std::string_view subject) {
  std::string result;
  for (std::size_t at = 0; at < message.size(); ++at) {
    const char c = message[at];
    if (c != '%' || at + 1 == message.size()) {
      result += c;
      continue;
    }
    const char next = message[++at];
    if (next >= '1' && next <= '9') {
      std::size_t end = at;
      while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
      const bool first = end == at + 1 && next == '1';
      result += first && !subject.empty() ? std::string(subject) : std::string("(unnamed)");
      // A printf format after the number ("%1!s!") goes with the insert.
      if (end < message.size() && message[end] == '!') {
        const std::size_t close = message.find('!', end + 1);
        if (close != std::string_view::npos) end = close + 1;
      }
      at = end - 1;
    } else if (next == '0') {
      break;  // the end of the message, without its line break
    } else if (next == 'n') {
      result += "\r\n";
    } else if (next == 'r') {
      result += '\r';
    } else if (next == 't') {
      result += '\t';
    } else {
      result += next;  // %%, %., %! and %space stand for the character itself
    }
  }
  return result;
}

std::vector<std::string> DlPortIO::DriverLibraries() {
  return {kLibraryName, kInpOutName};
}

DlPortIO::DlPortIO(std::vector<std::string> libraryNames)
    : libraryNames_(std::move(libraryNames)) {}

DlPortIO::DlPortIO(std::string libraryName)
    : DlPortIO(std::vector<std::string>{std::move(libraryName)}) {}

DlPortIO::~DlPortIO() {
  if (library_ != nullptr) FreeLibrary(static_cast<HMODULE>(library_));
}

bool DlPortIO::Load() {
  mayLook_ = false;
  // The first library that loads and has the entry is the driver. Failing that, one that is
  // there but unusable (the other word size, no entry) says more than one that is not there.
  std::uint32_t failed = ERROR_MOD_NOT_FOUND;
  std::string culprit = libraryNames_.empty() ? std::string(kLibraryName) : libraryNames_[0];
  for (const std::string& name : libraryNames_) {
    std::uint32_t error = ERROR_SUCCESS;
    auto* library = static_cast<HMODULE>(LoadFromProgramOrSystemFolder(name, true, error));
    if (library != nullptr) {
      FARPROC entry = GetProcAddress(library, kEntryName);
      if (entry != nullptr) {
        library_ = library;
        entry_ = reinterpret_cast<Entry>(reinterpret_cast<void*>(entry));
        return true;
      }
      error = GetLastError();
      FreeLibrary(library);
    }
    if (failed == ERROR_MOD_NOT_FOUND && error != ERROR_MOD_NOT_FOUND) {
      failed = error;
      culprit = name;
    }
  }
  // Made once: each write that fails until the next look hands this one back.
  failed_ = Failure(static_cast<std::int32_t>(failed), DescribeLoadError(failed, culprit));
  return false;
}

DlPortIO::Reached DlPortIO::Reach() {
  if (entry_ != nullptr || Load()) return {true, {}};
  std::string names;
  for (std::size_t i = 0; i < libraryNames_.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == libraryNames_.size() ? " or " : ", ") + libraryNames_[i];
  }
  return {false, "no port-I/O driver could be loaded (" + failed_.Description() +
                     "). Install one (" + names +
                     ", with its driver) so that its library is beside the program, in " +
                     FolderOf(ExecutablePath()) + ", or in the system folder, " + SystemFolder()};
}

std::string DlPortIO::LibraryPath() const {
  if (library_ == nullptr) return {};
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(library_), path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? Utf8(std::wstring_view(path, length)) : std::string();
}

const Failure* DlPortIO::TryWrite(std::int32_t port, std::uint16_t value) {
  if (entry_ == nullptr && (!mayLook_ || !Load())) return &failed_;
  entry_(static_cast<unsigned long>(static_cast<std::uint32_t>(port)), value);
  return nullptr;
}

void DlPortIO::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  if (entry_ == nullptr && (!mayLook_ || !Load())) throw failed_;
  entry_(static_cast<unsigned long>(static_cast<std::uint32_t>(port)), value);
}

}  // namespace lumeroth::windows_platform
