#include "platform/windows/windows_output_files.h"

#include <windows.h>

#include <cwctype>

#include "platform/windows/dlportio.h"
#include "platform/windows/utf16.h"

namespace lumeroth::windows_platform {
namespace {

// The file a handle is open on: its volume and its index there.
std::string FileKey(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return {};
  return std::to_string(info.dwVolumeSerialNumber) + ":" +
         std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                        info.nFileIndexLow);
}

// Opens `path` only to look at it (a folder too), or INVALID_HANDLE_VALUE.
HANDLE OpenToLook(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full;
}

}  // namespace

std::string WindowsOutputFiles::WriteWhole(const std::string& path, std::string_view bytes) {
  const std::wstring target = FullPath(Utf16(path));
  const std::size_t slash = target.find_last_of(L"\\/");
  if (target.empty() || slash == std::wstring::npos) {
    return "cannot write " + path + ": " + SystemErrorText(ERROR_INVALID_NAME, path);
  }
  const DWORD existing = GetFileAttributesW(target.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "cannot write " + path + ": it is not a regular file";
  }
  // A name of our own beside the target: the process and a count, so two writers never meet.
  static unsigned count = 0;
  const std::wstring temporary = target.substr(0, slash + 1) + L"." + target.substr(slash + 1) +
                                 L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                 std::to_wstring(++count) + L".part";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return "cannot write " + path +
           ": cannot create a file beside it: " + SystemErrorText(error, path);
  }
  DWORD error = ERROR_SUCCESS;
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  }
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  if (error == ERROR_SUCCESS) {
    // ReplaceFileW keeps the target's attributes and security; with no target yet there is
    // nothing to keep and the new file is moved into place.
    const bool replaced =
        existing != INVALID_FILE_ATTRIBUTES
            ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
            : MoveFileExW(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) error = GetLastError();
  }
  if (error == ERROR_SUCCESS) return {};
  DeleteFileW(temporary.c_str());  // ours alone: made with CREATE_NEW above
  return "cannot write " + path + ": " + SystemErrorText(error, path);
}

std::string WindowsOutputFiles::Identity(const std::string& path) {
  if (path.empty()) return {};
  const std::wstring wide = Utf16(path);
  HANDLE file = OpenToLook(wide);
  if (file != INVALID_HANDLE_VALUE) {
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool folder = GetFileInformationByHandle(file, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string key = disk && !folder ? FileKey(file) : std::string();
    CloseHandle(file);
    return key.empty() ? key : "file " + key;
  }
  // Not there yet: the folder it would be made in, and its name there, as Windows compares
  // names (without regard to case).
  const std::wstring full = FullPath(wide);
  const std::size_t slash = full.find_last_of(L"\\/");
  if (full.empty() || slash == std::wstring::npos || slash + 1 == full.size()) return {};
  HANDLE folder = OpenToLook(full.substr(0, slash + 1));
  if (folder == INVALID_HANDLE_VALUE) return {};
  const std::string key = FileKey(folder);
  CloseHandle(folder);
  std::wstring name = full.substr(slash + 1);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  return key.empty() ? key : "new " + key + "/" + Utf8(name);
}

}  // namespace lumeroth::windows_platform
