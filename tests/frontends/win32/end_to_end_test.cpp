// lumeroth.exe run as a user runs it, from a folder of its own with font.dat and a port-I/O
// driver beside it: the project's recording dlportio.dll, whose file of port writes is fed
// back through the virtual display module to see what the module would have been sent.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/noritake_vfd.h"
#include "shell/command_line.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::win32 {
namespace {

std::string ExecutableFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

// A fresh folder holding the program, its font and the recording driver.
class ProgramFolder {
 public:
  ProgramFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "lumeroth-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(next_++);
    CreateDirectoryA(path_.c_str(), nullptr);
    const std::string from = ExecutableFolder();
    for (const char* file : {"lumeroth.exe", "font.dat", "dlportio.dll"}) {
      CopyFileA((from + "\\" + file).c_str(), File(file).c_str(), FALSE);
    }
  }
  ~ProgramFolder() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(File("*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileA(File(found.cFileName).c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
  }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
  static inline int next_ = 0;
};

// Options and quoted paths joined into one command line.
std::string Joined(std::initializer_list<std::string> parts) {
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty()) line += ' ';
    if (part.find(' ') != std::string::npos || part.find('\\') != std::string::npos) {
      line += '"';
      line += part;
      line += '"';
    } else {
      line += part;
    }
  }
  return line;
}

struct Finished {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;  // standard output and error together
};

// Starts the program with `arguments`, its driver recording to `record`, and waits for it.
// `whileRunning` runs once the program is up.
Finished Start(const ProgramFolder& folder, const std::string& arguments, const std::string& record,
               const std::function<void(const PROCESS_INFORMATION&)>& whileRunning = {}) {
  SetEnvironmentVariableA("LUMEROTH_DLPORTIO_RECORD", record.c_str());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::string command = Joined({folder.File("lumeroth.exe")});
  command += ' ';
  command += arguments;
  Finished run;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    run.output = "CreateProcess failed: " + std::to_string(GetLastError());
    return run;
  }
  CloseHandle(writeEnd);
  // The output is read while the program runs, so a full pipe never holds it up; a program
  // that does not end in time is ended, which closes the pipe.
  std::thread reader([&] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.output.append(buffer, got);
    }
  });
  if (whileRunning) whileRunning(process);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  }
  reader.join();
  CloseHandle(readEnd);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return run;
}

// A file of port writes ("0x37A 0x0005" lines) decoded by the module in software.
struct Decoded {
  VirtualDisplay display{888};
  std::size_t writes = 0;
  std::vector<std::uint16_t> commands;  // the command bytes, in order
  std::size_t dataBytes = 0;
};

// The module's latched bytes as commands (in order) and a count of data bytes.
void Split(const std::vector<std::uint16_t>& bytes, Decoded& into) {
  for (const std::uint16_t byte : bytes) {
    if (byte & 0x100) {
      ++into.dataBytes;
    } else {
      into.commands.push_back(byte);
    }
  }
}

Decoded Decode(const std::string& path) {
  Decoded decoded;
  std::ifstream file(path);
  std::string portText;
  std::string valueText;
  while (file >> portText >> valueText) {
    decoded.display.DlPortWritePortUshort(
        static_cast<std::int32_t>(std::stoul(portText, nullptr, 16)),
        static_cast<std::uint16_t>(std::stoul(valueText, nullptr, 16)));
    ++decoded.writes;
  }
  Split(decoded.display.Bytes(), decoded);
  return decoded;
}

// What the module must be sent: the start-up, `frames` full frames, the switch-off, as the
// display driver itself sends them.
Decoded Expected(int frames) {
  VirtualDisplay display(888);
  fake::RecordingMessageBoxes boxes;
  fake::FakeClock clock;
  modNoritakeVFD vfd(display, boxes, clock);
  vfd.lPortAddress = 888;
  vfd.InitializeDisplay();
  vfd.SetBrightness(15);
  for (int frame = 0; frame < frames; ++frame) vfd.UpdateDisplay();
  vfd.TurnDisplayOff();
  Decoded expected;
  Split(display.Bytes(), expected);
  expected.writes = display.PortWrites();
  return expected;
}

void ExpectStartThreeFramesAndSwitchOff(const Decoded& decoded) {
  const Decoded expected = Expected(3);
  EXPECT_EQ(decoded.display.ViolationCount(), 0u);
  EXPECT_EQ(decoded.writes, expected.writes);
  EXPECT_EQ(decoded.commands, expected.commands);
  EXPECT_EQ(decoded.dataBytes, expected.dataBytes);
  EXPECT_FALSE(decoded.display.On());
  EXPECT_EQ(decoded.display.Brightness(), 15);
  // The last frame was the monitor: the CPU graph's frame along row 8.
  for (int x = 3; x <= 124; ++x) EXPECT_TRUE(decoded.display.Picture().Get(x, 8)) << x;
}

TEST(LumerothExe, ThreeTicksThroughTheDriverLibrary) {
  ProgramFolder folder;
  const std::string record = folder.File("record.txt");
  const Finished run = Start(folder, "--port hardware --ticks 3", record);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;
  ExpectStartThreeFramesAndSwitchOff(Decode(record));
}

TEST(LumerothExe, ThreeTicksOnTheVirtualDisplayWithATrace) {
  ProgramFolder folder;
  const std::string record = folder.File("record.txt");
  const std::string trace = folder.File("trace.txt");
  const std::string pbm = folder.File("screen.pbm");
  const Finished run =
      Start(folder, Joined({"--port", "virtual", "--ticks", "3", "--trace", trace, "--pbm", pbm}),
            record);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;
  ExpectStartThreeFramesAndSwitchOff(Decode(trace));
  EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES);  // driver not used
  std::ifstream picture(pbm);
  std::string magic;
  picture >> magic;
  EXPECT_EQ(magic, "P1");
}

TEST(LumerothExe, CommandLineAnswersOnTheConsole) {
  ProgramFolder folder;
  const std::string record = folder.File("record.txt");
  struct Case {
    const char* arguments;
    int status;
    const char* starts;
  };
  for (const Case& c :
       {Case{"--version", kExitOk, "lumeroth 1.0.0"}, Case{"--help", kExitOk, "usage: lumeroth "},
        Case{"--port serial", kExitUsage, "lumeroth: "}}) {
    SCOPED_TRACE(c.arguments);
    const Finished run = Start(folder, c.arguments, record);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.status));
    EXPECT_EQ(run.output.rfind(c.starts, 0), 0u) << run.output;
  }
  EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Waits up to five seconds for a visible window of that class (and caption, when given).
HWND WaitForWindow(const char* windowClass, const char* caption = nullptr) {
  for (int i = 0; i < 250; ++i, Sleep(20)) {
    HWND window = FindWindowA(windowClass, caption);
    if (window != nullptr && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// Mouse clicks as the user makes them, at the centre of `area` (screen coordinates).
void Click(const RECT& area, DWORD down, DWORD up, int times = 1) {
  SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
  for (int i = 0; i < times; ++i) {
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = down;
    clicks[1].mi.dwFlags = up;
    SendInput(2, clicks, sizeof(INPUT));
    Sleep(50);
  }
}

// Wine's notification area without a desktop that has one: a window of its own holding a
// window per icon. What the user clicks in it reaches the program as the shell's callback.
TEST(LumerothExe, TrayIconAnswersTheMouse) {
  ProgramFolder folder;
  const std::string record = folder.File("record.txt");
  std::string about;
  bool menuShown = false;
  const Finished run = Start(folder, "", record, [&](const PROCESS_INFORMATION& p) {
    HWND icon = nullptr;
    for (int i = 0; i < 250 && icon == nullptr; ++i, Sleep(20)) {
      icon = FindWindowExA(FindWindowA("__winex11_standalone_tray", nullptr), nullptr,
                           "__winex11_tray_icon", nullptr);
    }
    if (icon == nullptr) {
      TerminateProcess(p.hProcess, 97);
      return;
    }
    RECT iconArea{};
    GetWindowRect(icon, &iconArea);
    Click(iconArea, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 2);
    if (HWND dialog = WaitForWindow("LumerothDialog", "About Lumeroth")) {
      char caption[64] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      about = caption;
    }
    Click(iconArea, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    HWND popup = WaitForWindow("#32768");
    if (popup == nullptr) {
      TerminateProcess(p.hProcess, 96);
      return;
    }
    // Exit is the last item: just above the menu's bottom edge. (Another process cannot
    // read the menu's items under Wine; the bindings' own tests read them.)
    RECT menuArea{};
    GetWindowRect(popup, &menuArea);
    menuArea.top = menuArea.bottom - 12;
    menuArea.bottom -= 6;
    menuShown = true;
    Click(menuArea, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
  });
  if (run.exitCode == 97) GTEST_SKIP() << "no notification-area window of Wine's to click in";
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;
  EXPECT_EQ(about, "About Lumeroth");  // the double click
  EXPECT_TRUE(menuShown);              // the right click's menu, then its Exit
  const Decoded decoded = Decode(record);
  EXPECT_EQ(decoded.display.ViolationCount(), 0u);
  EXPECT_FALSE(decoded.display.On());
}

TEST(LumerothExe, SecondInstanceSaysSoAndTouchesNothing) {
  ProgramFolder folder;
  const std::string record = folder.File("record.txt");
  const std::string secondRecord = folder.File("second.txt");
  const std::string trace = folder.File("trace.txt");
  std::ofstream(trace) << "kept\n";
  const Finished first =
      Start(folder, "--port hardware", record, [&](const PROCESS_INFORMATION& p) {
        HWND main = nullptr;
        for (int i = 0; i < 500 && main == nullptr; ++i, Sleep(20)) {
          main = FindWindowA("LumerothMain", "Lumeroth");
        }
        if (main == nullptr) {
          ADD_FAILURE() << "the first instance has no main window";
          TerminateProcess(p.hProcess, 98);
          return;
        }
        std::string notice;
        const Finished second = Start(folder, Joined({"--port", "hardware", "--trace", trace}),
                                      secondRecord, [&](const PROCESS_INFORMATION&) {
                                        for (int i = 0; i < 500; ++i, Sleep(20)) {
                                          HWND box = FindWindowA("#32770", "Lumeroth");
                                          if (box == nullptr) continue;
                                          char text[128] = {};
                                          GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                                          notice = text;
                                          PostMessageA(box, WM_COMMAND, IDOK, 0);
                                          break;
                                        }
                                      });
        EXPECT_EQ(notice, "A previous instance of this application is already running.");
        EXPECT_EQ(second.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
        PostMessageA(main, WM_CLOSE, 0, 0);  // the first one closes as Exit closes it
      });
  EXPECT_EQ(first.exitCode, static_cast<DWORD>(kExitOk));
  EXPECT_EQ(GetFileAttributesA(secondRecord.c_str()), INVALID_FILE_ATTRIBUTES);
  std::ifstream kept(trace);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "kept");
  const Decoded decoded = Decode(record);
  EXPECT_FALSE(decoded.display.On());  // switched off by the close
  EXPECT_EQ(decoded.display.ViolationCount(), 0u);
}

}  // namespace
}  // namespace lumeroth::win32
