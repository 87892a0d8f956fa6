// Port writes on Windows through the port-I/O driver's library and its entry
// DlPortWritePortUshort(ULONG port, USHORT value): dlportio.dll, else InpOut's library of the
// program's word size (inpoutx64.dll, inpout32.dll), which exports the same entry. A library is
// loaded only from the program's own folder or the system folders, never from the current
// folder or PATH, so a planted copy elsewhere is not picked up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/port_io.h"

namespace lumeroth::windows_platform {

class DlPortIO : public PortIO {
 public:
  static constexpr char kLibraryName[] = "dlportio.dll";
  static constexpr const char* kInpOutName = sizeof(void*) == 8 ? "inpoutx64.dll" : "inpout32.dll";
  static constexpr char kEntryName[] = "DlPortWritePortUshort";
  // The libraries looked for, in order: dlportio.dll, then InpOut's.
  static std::vector<std::string> DriverLibraries();

  // `libraryNames` are the files looked for, in order; tests name their own.
  explicit DlPortIO(std::vector<std::string> libraryNames = DriverLibraries());
  explicit DlPortIO(std::string libraryName);
  ~DlPortIO() override;
  DlPortIO(const DlPortIO&) = delete;
  DlPortIO& operator=(const DlPortIO&) = delete;

  // Looks a library and its entry up at the first write, and again at the first write after
  // each LookAgain() (a new frame or initialisation), and keeps them once found. Until found,
  // every write raises a Failure with the system's error number and its text from the last
  // look (126, "The specified module could not be found." for a missing library); a driver
  // built for the other word size is named as such.
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;
  void LookAgain() override { mayLook_ = true; }
  const Failure* TryWrite(std::int32_t port, std::uint16_t value) override;

  // Loads the driver now, for a start-up that wants to say at once what is wrong: not found,
  // `message` says what was looked for, where, and what to do.
  struct Reached {
    bool ok = false;
    std::string message;
  };
  Reached Reach();

  // True once the library and its entry have been found; the library's full path then.
  bool Loaded() const { return entry_ != nullptr; }
  std::string LibraryPath() const;

 private:
  using Entry = void(__stdcall*)(unsigned long port, unsigned short value);

  bool Load();

  std::vector<std::string> libraryNames_;
  void* library_ = nullptr;  // HMODULE
  Entry entry_ = nullptr;
  bool mayLook_ = true;
  Failure failed_{0, ""};  // what the last look found, given again until LookAgain()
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
