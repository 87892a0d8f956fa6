// Port writes on Windows through the port-I/O driver's library, dlportio.dll, and its entry
// DlPortWritePortUshort(ULONG port, USHORT value). The library is loaded only from the
// program's own folder or the system folders, never from the current folder or PATH, so a
// planted copy elsewhere is not picked up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/port_io.h"

namespace lumeroth::windows_platform {

class DlPortIO : public PortIO {
 public:
  static constexpr char kLibraryName[] = "dlportio.dll";
  static constexpr char kEntryName[] = "DlPortWritePortUshort";

  // `libraryName` is the file looked for; tests name one that is not there.
  explicit DlPortIO(std::string libraryName = kLibraryName);
  ~DlPortIO() override;
  DlPortIO(const DlPortIO&) = delete;
  DlPortIO& operator=(const DlPortIO&) = delete;

  // Looks the library and its entry up when a write is made and keeps them once found. While
  // either cannot be found, raises a Failure with the system's error number and its text
  // (126, "The specified module could not be found." for a missing library); a driver built
  // for the other word size is named as such.
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;

  // True once the library and its entry have been found.
  bool Loaded() const { return entry_ != nullptr; }

 private:
  using Entry = void(__stdcall*)(unsigned long port, unsigned short value);

  std::string libraryName_;
  void* library_ = nullptr;  // HMODULE
  Entry entry_ = nullptr;
};

// Loads `name` from the program's folder, else the system folder, never from anywhere else.
// With `searchFlags` it asks LoadLibraryExW to search just those folders, and falls back to
// loading each by its full path on systems that do not know the flags (before Windows 8 and
// without its update, Windows 7 and older); without `searchFlags` it goes straight to the
// full paths. Returns the HMODULE, or null with the system's error in `error`.
void* LoadFromProgramOrSystemFolder(const std::string& name, bool searchFlags,
                                    std::uint32_t& error);

// The system's text for an error number, without the trailing line break ("Error 1234" when
// the system has none). Its inserts are filled: %1 with `subject` ("Bad EXE format for
// dlportio.dll."), any other, or %1 without a subject, with "(unnamed)".
std::string SystemErrorText(std::uint32_t error, std::string_view subject = {});
// A system message's inserts filled as SystemErrorText fills them.
std::string FillInserts(std::string_view message, std::string_view subject);

}  // namespace lumeroth::windows_platform
