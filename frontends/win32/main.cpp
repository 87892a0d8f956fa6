// Lumeroth on Windows: the monitor in the notification area, driving the module through the
// port-I/O driver's dlportio.dll. With --port virtual the module is the virtual display, shown
// in a window of its own. Messages for the command line go to the console the program was
// started from, or into a message box when there is none.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "frontends/win32/win32_front_end.h"
#include "platform/port_trace.h"
#include "platform/windows/dlportio.h"
#include "platform/windows/pdh_perf_data.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_environment.h"
#include "platform/windows/windows_instance.h"
#include "platform/windows/windows_notify_icon.h"
#include "platform/windows/windows_shell_open.h"
#include "shell/command_line.h"
#include "virtual_display/pbm.h"
#include "virtual_display/png_picture.h"
#include "virtual_display/virtual_display.h"

namespace {

using namespace lumeroth;

constexpr char kProgram[] = "lumeroth";
constexpr char kNotes[] =
    "The icon in the notification area: a right click opens the menu (Preferences, Turn\n"
    "Display Off/On, Reinitialize Display, About..., Exit), a double click the About box.\n";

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
                 ? CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr)
                 : INVALID_HANDLE_VALUE;
  }
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
    DWORD written = 0;
    if (WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size()) {
      return;
    }
  }
  MessageBoxA(nullptr, text.c_str(), "Lumeroth",
              MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

std::string FailureText(const Failure& failure) {
  return std::string(kProgram) + ": " + std::to_string(failure.Number()) + " - " +
         failure.Description() + "\n";
}

// Written beside the target and moved over it, so a reader never sees half a picture and a
// failed write leaves the previous one.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written ||
      !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

void WritePngWhole(const PixelBuffer& picture, const std::string& path) {
  const std::string temporary = path + ".part";
  try {
    WritePng(picture, temporary);
  } catch (const Failure&) {
    DeleteFileA(temporary.c_str());
    throw;
  }
  if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary.c_str());
    throw Failure(static_cast<std::int32_t>(error),
                  "cannot write " + path + ": " + windows_platform::SystemErrorText(error));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(kProgram, LUMEROTH_VERSION_TEXT, kNotes,
                                            Arguments(argc, argv));
  if (line.action != CommandLine::Action::kRun) {
    const bool error = line.action == CommandLine::Action::kError;
    Say(line.text, error);
    return error ? kExitUsage : kExitOk;
  }
  const RunOptions& options = line.options;

  windows_platform::WindowsInstanceCheck instanceCheck;
  const bool previous = instanceCheck.PrevInstance();
  AnsweredInstanceCheck answered(previous);

  // Windows has no list of parallel ports to look in: the driver is the module's way in, as
  // it always was, unless the virtual display is asked for.
  const bool virtualPort = options.port == PortChoice::kVirtual;
  windows_platform::DlPortIO driver;
  VirtualDisplay virtualDisplay(kParallelPortAddress);
  virtualDisplay.KeepBytes(false);
  PortIO& wire = virtualPort ? static_cast<PortIO&>(virtualDisplay) : driver;
  std::unique_ptr<PortTrace> trace;
  if (!options.trace.empty() && !previous) {
    try {
      trace = std::make_unique<PortTrace>(wire, options.trace);
    } catch (const Failure& failure) {
      Say(FailureText(failure), true);
      return kExitFailure;
    }
  }
  PortIO& port = trace ? static_cast<PortIO&>(*trace) : wire;

  windows_platform::WindowsClock clock;
  windows_platform::PdhPerfData perf;
  windows_platform::WindowsNotifyIcon notifyIcon;
  windows_platform::WindowsEnvironment environment(
      {LUMEROTH_VERSION_MAJOR, LUMEROTH_VERSION_MINOR, LUMEROTH_VERSION_PATCH});
  windows_platform::WindowsShellOpen shellOpen;
  win32::Win32FrontEnd frontEnd({GetModuleHandleA(nullptr), port,
                                 virtualPort ? &virtualDisplay : nullptr, clock, perf, notifyIcon,
                                 answered, environment, shellOpen});

  std::int64_t ticks = 0;
  bool pictureFailed = false;  // said once, not on every tick
  bool outputFailed = false;
  frontEnd.AfterTick([&] {
    ++ticks;
    if (trace) trace->Flush();
    if (virtualPort && !pictureFailed) {
      if (!options.pbm.empty() && !WriteWhole(options.pbm, ToPbm(virtualDisplay.Picture()))) {
        pictureFailed = true;
        Say(std::string(kProgram) + ": cannot write " + options.pbm + "\n", true);
      }
      if (!options.png.empty()) {
        try {
          WritePngWhole(virtualDisplay.Picture(), options.png);
        } catch (const Failure& failure) {
          pictureFailed = true;
          Say(FailureText(failure), true);
        }
      }
      outputFailed = outputFailed || pictureFailed;
    }
    if (options.ticks > 0 && ticks >= options.ticks) frontEnd.app.main.mnuExit_Click();
  });
  frontEnd.Load();
  frontEnd.Run();
  if (trace) trace->Flush();
  if (previous) return kExitAlreadyRunning;
  return outputFailed ? kExitFailure : kExitOk;
}
