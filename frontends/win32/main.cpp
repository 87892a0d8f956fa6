// Lumeroth on Windows: the monitor in the notification area, driving the module through the
// port-I/O driver's dlportio.dll. With --port virtual the module is the virtual display, shown
// in a window of its own. Messages for the command line go to the console the program was
// started from, or into a message box when there is none.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/win32/box_text.h"
#include "frontends/win32/win32_front_end.h"
#include "platform/windows/dlportio.h"
#include "platform/windows/pdh_perf_data.h"
#include "platform/windows/system_library.h"
#include "platform/windows/utf16.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_environment.h"
#include "platform/windows/windows_instance.h"
#include "platform/windows/windows_notify_icon.h"
#include "platform/windows/windows_output_files.h"
#include "platform/windows/windows_shell_open.h"
#include "run/run_policy.h"
#include "shell/command_line.h"
#include "virtual_display/miswired_port.h"
#include "virtual_display/virtual_display.h"

namespace {

using namespace lumeroth;

constexpr char kProgram[] = "lumeroth";
constexpr char kNotes[] =
    "The icon in the notification area: a right click opens the menu (Preferences, Turn\n"
    "Display Off/On, Reinitialize Display, About..., Exit), a double click the About box.\n"
    "With --port virtual the virtual display opens in a window of its own; to start it so\n"
    "from Explorer, make a shortcut to lumeroth.exe and add --port virtual to its Target.\n";

// Windows has no list of parallel ports to look in: the driver is the module's way in.
constexpr PortHelp kPortHelp{
    "through the port-I/O driver (dlportio.dll, else InpOut's inpoutx64.dll or inpout32.dll,\n"
    "beside the program or in the system folder).",
    "the module through the port-I/O driver (the default): Windows has\n"
    "                   no list of ports to look in, so this is --port hardware",
    "say which port-I/O driver would be used and where Windows shows\n"
    "                   the port's address, and exit"};

// The instance check asked once, before anything is written, and its answer kept for the
// program's own start-up: a second instance must not touch the first one's trace file.
class AnsweredInstanceCheck : public InstanceCheck {
 public:
  explicit AnsweredInstanceCheck(bool previous) : previous_(previous) {}
  bool PrevInstance() override { return previous_; }

 private:
  bool previous_;
};

// Where command-line messages go: the standard handle when there is one (a redirection, or a
// console that started us), else the parent's console, else a message box.
void Say(const std::string& text, bool error) {
  const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) == FILE_TYPE_UNKNOWN) {
    handle = AttachConsole(ATTACH_PARENT_PROCESS)
                 ? CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr)
                 : INVALID_HANDLE_VALUE;
  }
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
    // A console shows UTF-16 whatever its code page; a file or a pipe takes our UTF-8.
    const std::wstring wide = windows_platform::Utf16(text);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)
            ? WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                            nullptr) &&
                  written == wide.size()
            : WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size()) {
      return;
    }
  }
  // Started from Explorer: no console to write to. The box wraps the text itself.
  MessageBoxW(
      nullptr, windows_platform::Utf16(win32::ForMessageBox(text)).c_str(), L"Lumeroth",
      static_cast<UINT>(MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION)));
}

// The arguments after the program's name as they were typed, in UTF-8: the C runtime's narrow
// argv holds the ANSI code page's approximation of any other character ("Lukasz ??").
std::vector<std::string> WideArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(windows_platform::Utf8(wide[i]));
    LocalFree(wide);
  }
  return arguments;
}

// Where boxes go once the session is ending: beside the trace, where the run's other records
// are, else in the user's local application data.
std::string BoxLogPath(const std::string& trace) {
  if (!trace.empty()) {
    const std::wstring wide = windows_platform::Utf16(trace);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (length == 0) break;
      if (length < full.size()) {
        full.resize(length);
        return windows_platform::FolderOf(windows_platform::Utf8(full)) + "\\lumeroth.log";
      }
      full.resize(length);
    }
  }
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
  const std::string base =
      length > 0 && length < MAX_PATH ? windows_platform::Utf8(folder) : std::string(".");
  return base + "\\Lumeroth\\lumeroth.log";
}

}  // namespace

int main() {
  // Before any library is loaded by name: none is taken from the folder the program was
  // started in or from beside it, but the port-I/O driver, which names its folders itself.
  windows_platform::SearchSystemFolderOnly();
  const std::vector<std::string> typed = WideArguments();
  const CommandLine line =
      ParseCommandLine(kProgram, LUMEROTH_VERSION_TEXT, kNotes,
                       std::vector<std::string_view>(typed.begin(), typed.end()), kPortHelp);
  const auto listPorts = [] {
    windows_platform::DlPortIO driver;
    const windows_platform::DlPortIO::Reached reached = driver.Reach();
    return (reached.ok ? "Port-I/O driver: " + driver.LibraryPath() + "\n"
                       : "Port-I/O driver: none: " + reached.message + "\n") +
           "Windows keeps no list of parallel ports for programs to read: the port's address is\n"
           "in the Device Manager (the port's Resources tab, its first I/O range), and\n"
           "--address names it (0x378 when not given).\n";
  };
  const auto say = [](std::string_view text, bool error) { Say(std::string(text), error); };
  if (const auto status = AnswerWithoutRunning(line, listPorts, say)) return *status;
  const RunOptions& options = line.options;

  // Windows has no list of parallel ports to look in: the driver is the module's way in
  // unless the virtual display is asked for.
  const bool virtualPort = options.port == PortChoice::kVirtual;

  // Nor has it a lock on a port: a mutex per address keeps a second driver of the same port
  // out, whichever session or program it comes from, as the instance mutex does our copies.
  windows_platform::WindowsInstanceCheck instanceCheck;
  windows_platform::WindowsInstanceCheck portLock(windows_platform::PortLockName(options.address));
  const bool previous = instanceCheck.PrevInstance() || (!virtualPort && portLock.PrevInstance());
  AnsweredInstanceCheck answered(previous);

  windows_platform::DlPortIO driver;
  // Asked for by name, the module's driver is loaded before the first write and its absence
  // said once; without the option every failed write is reported, as the program always did.
  if (options.port == PortChoice::kHardware && !previous) {
    const windows_platform::DlPortIO::Reached reached = driver.Reach();
    if (!reached.ok) {
      Say(std::string(kProgram) + ": cannot use the parallel port: " + reached.message + "\n",
          true);
      return kExitFailure;
    }
  }
  VirtualDisplay virtualDisplay(options.address);
  virtualDisplay.KeepBytes(false);
  MiswiredPort miswired(virtualDisplay, options.miswire, options.address);
  PortIO& module = options.miswire.empty() ? static_cast<PortIO&>(virtualDisplay) : miswired;
  PortIO& wire = virtualPort ? module : driver;

  windows_platform::WindowsEnvironment environment;  // the version from our own resource
  windows_platform::WindowsOutputFiles files;
  RunPolicy policy(options, files, [](std::string_view text) {
    Say(std::string(kProgram) + ": " + std::string(text) + "\n", true);
  });
  // Outputs that would overwrite each other or the font are refused before anything runs;
  // a refused second start then opens and writes none of them.
  if (const std::string problem =
          policy.CheckPaths({environment.AppPath() + environment.PathSeparator() + kFontFileName});
      !problem.empty()) {
    Say(std::string(kProgram) + ": " + problem + "\n", true);
    return policy.ExitStatus();
  }
  if (!policy.Open(previous, wire)) return policy.ExitStatus();
  PortIO& port = policy.Port(wire);

  windows_platform::WindowsClock clock;
  windows_platform::PdhPerfData perf;
  windows_platform::WindowsNotifyIcon notifyIcon;
  windows_platform::WindowsShellOpen shellOpen;
  // A refused start shows no window of its own over the first one's.
  const VirtualDisplay* shown = virtualPort && !previous ? &virtualDisplay : nullptr;
  win32::Win32FrontEnd frontEnd({GetModuleHandleA(nullptr), port, shown, clock, perf, notifyIcon,
                                 answered, environment, shellOpen, BoxLogPath(options.trace)});

  frontEnd.app.main.SetPortAddress(options.address);
  frontEnd.app.main.start = options.start;
  frontEnd.AfterTick([&] {
    if (policy.AfterTick(frontEnd.app.guard.boxes(), shown ? &virtualDisplay.Picture() : nullptr)) {
      frontEnd.app.main.mnuExit_Click();
    }
  });
  frontEnd.Load();
  frontEnd.Run();
  policy.Finish();
  return policy.ExitStatus();
}
