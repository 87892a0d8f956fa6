// lumeroth.exe run as a user runs it, from a folder of its own with font.dat and a port-I/O
// driver beside it: the project's recording dlportio.dll, whose file of port writes is fed
// back through the virtual display module to see what the module would have been sent.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/noritake_vfd.h"
#include "platform/utf8_path.h"
#include "platform/windows/utf16.h"
#include "platform/windows/windows_environment.h"
#include "shell/command_line.h"
#include "tests/frontends/win32/screen_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::win32 {
namespace {

using windows_platform::Utf16;
using windows_platform::Utf8;

// How many 20 ms steps a wait for the program (a window, a box, a frame on the wire) takes
// at most: 30 s, as a loaded machine can take several seconds to start a program under Wine.
// Only a failing run waits that long.
constexpr int kWaitSteps = 1500;

std::string ExecutableFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string folder = Utf8(path);
  return folder.substr(0, folder.find_last_of("\\/"));
}

// A fresh folder holding the program, its font and the recording driver; its name, in UTF-8,
// is made unique by a number after it.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& name = "lumeroth-e2e") {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    path_ = Utf8(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(next_++);
    CreateDirectoryW(Utf16(path_).c_str(), nullptr);
    const std::string from = ExecutableFolder();
    for (const char* file : {"lumeroth.exe", "font.dat", "dlportio.dll"}) {
      CopyFileW(Utf16(from + "\\" + file).c_str(), Utf16(File(file)).c_str(), FALSE);
    }
  }
  ~ProgramFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Utf16(File("*")).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileW(Utf16(File(Utf8(found.cFileName))).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(Utf16(path_).c_str());
  }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  // Copies a file from beside the test program into the folder.
  void Add(const std::string& fromBesideTests, const std::string& name) const {
    CopyFileW(Utf16(ExecutableFolder() + "\\" + fromBesideTests).c_str(), Utf16(File(name)).c_str(),
              FALSE);
  }

 private:
  std::string path_;
  static inline int next_ = 0;
};

bool Exists(const std::string& path) {
  return GetFileAttributesW(Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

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

// The captions and classes of the visible top-level windows, to show what a program that did
// not end was waiting for (a message box, a crash dialog).
// Of the system's calling convention, which a lambda is not in the 32-bit build.
BOOL CALLBACK AddVisibleWindow(HWND window, LPARAM into) {
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t caption[256] = {};
  wchar_t windowClass[256] = {};
  GetWindowTextW(window, caption, 256);
  GetClassNameW(window, windowClass, 256);
  *reinterpret_cast<std::string*>(into) += " \"" + Utf8(caption) + "\" (" + Utf8(windowClass) + ")";
  return TRUE;
}

std::string VisibleWindows() {
  std::string list;
  EnumWindows(AddVisibleWindow, reinterpret_cast<LPARAM>(&list));
  return list;
}

// The whole screen saved beside the tests' other screenshots; its path.
std::string SaveScreen(const std::string& name) {
  const std::string path = std::string(LUMEROTH_SCREENSHOT_DIR) + "/" + name + ".png";
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return test::SavePng(test::CaptureScreen(screen), path) ? path : "nothing (not saved)";
}

struct Finished {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;  // standard output and error together
};

// Starts the program with `arguments`, its driver recording to `record`, and waits for it.
// `whileRunning` runs once the program is up.
Finished Start(const ProgramFolder& folder, const std::string& arguments, const std::string& record,
               const std::function<void(const PROCESS_INFORMATION&)>& whileRunning = {}) {
  SetEnvironmentVariableW(L"LUMEROTH_DLPORTIO_RECORD", Utf16(record).c_str());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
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
  std::wstring wideCommand = Utf16(command);
  if (!CreateProcessW(nullptr, wideCommand.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    run.output = "CreateProcess failed: " + std::to_string(GetLastError());
    return run;
  }
  CloseHandle(writeEnd);
  // The output is read while the program runs, so a full pipe never holds it up. Reading
  // stops once the program has ended and what it wrote is read, never waiting for the pipe's
  // end: a process the program started (Wine's debugger, on a crash) may hold it open.
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const bool over = ended.load();
      DWORD available = 0;
      if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;
      DWORD got = 0;
      if (available == 0) {
        if (over) break;
        Sleep(10);
      } else if (ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof buffer), &got,
                          nullptr) &&
                 got > 0) {
        run.output.append(buffer, got);
      }
    }
  });
  if (whileRunning) whileRunning(process);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    run.output +=
        "[still running after 60 s, ended by the test; windows on screen:" + VisibleWindows() +
        "; screen in " + SaveScreen("lumeroth-exe-hung") + "]";
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  }
  ended = true;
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
  std::ifstream file(PathFromUtf8(path));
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

// The 64-bit users' driver: InpOut's library alone beside the program, at another address.
TEST(LumerothExe, ThroughInpOutAtAnotherAddress) {
  ProgramFolder folder;
  const std::string inpout = sizeof(void*) == 8 ? "inpoutx64.dll" : "inpout32.dll";
  DeleteFileW(Utf16(folder.File("dlportio.dll")).c_str());
  folder.Add(inpout, inpout);
  const std::string record = folder.File("record.txt");
  const Finished run = Start(folder, "--port hardware --address 0x278 --ticks 1", record);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;
  std::ifstream lines(record);
  std::string port;
  std::string value;
  std::size_t writes = 0;
  while (lines >> port >> value) {
    ++writes;
    EXPECT_TRUE(port == "0x278" || port == "0x27A") << port;
  }
  EXPECT_GT(writes, 4000u);

  // No driver at all: said once at start-up, with what to do, and nothing else.
  DeleteFileW(Utf16(folder.File(inpout)).c_str());
  const Finished none = Start(folder, "--port hardware --ticks 1", folder.File("none.txt"));
  EXPECT_EQ(none.exitCode, static_cast<DWORD>(kExitFailure)) << none.output;
  EXPECT_NE(none.output.find("cannot use the parallel port: no port-I/O driver could be loaded"),
            std::string::npos)
      << none.output;
  EXPECT_NE(none.output.find(inpout), std::string::npos) << none.output;
  EXPECT_EQ(none.output.find("An error has occured"), std::string::npos) << none.output;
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
  EXPECT_EQ(Exists(record), false);  // driver not used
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
  EXPECT_EQ(Exists(record), false);
}

// Waits up to kWaitSteps * 20 ms for a visible window of that class (and caption, when given).
HWND WaitForWindow(const char* windowClass, const char* caption = nullptr) {
  for (int i = 0; i < kWaitSteps; ++i, Sleep(20)) {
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
    for (int i = 0; i < kWaitSteps && icon == nullptr; ++i, Sleep(20)) {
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
  const std::string picture = folder.File("keep.pbm");
  std::ofstream(trace) << "kept\n";
  std::ofstream(picture) << "kept\n";
  const Finished first =
      Start(folder, "--port hardware", record, [&](const PROCESS_INFORMATION& p) {
        HWND main = nullptr;
        for (int i = 0; i < kWaitSteps && main == nullptr; ++i, Sleep(20)) {
          main = FindWindowA("LumerothMain", "Lumeroth");
        }
        if (main == nullptr) {
          ADD_FAILURE() << "the first instance has no main window";
          TerminateProcess(p.hProcess, 98);
          return;
        }
        std::string notice;
        bool ownWindow = false;
        const Finished second =
            Start(folder,
                  Joined({"--port", "virtual", "--ticks", "3", "--trace", trace, "--pbm", picture}),
                  secondRecord, [&](const PROCESS_INFORMATION&) {
                    for (int i = 0; i < kWaitSteps; ++i, Sleep(20)) {
                      HWND box = FindWindowA("#32770", "Lumeroth");
                      if (box == nullptr) continue;
                      char text[128] = {};
                      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                      notice = text;
                      // Ticks run while the notice waits: they must write nothing either.
                      Sleep(2500);
                      ownWindow = FindWindowA("LumerothVirtualDisplay", nullptr) != nullptr;
                      PostMessageA(box, WM_COMMAND, IDOK, 0);
                      break;
                    }
                  });
        EXPECT_EQ(notice, "A previous instance of this application is already running.");
        EXPECT_FALSE(ownWindow) << "the refused start opened a display window";
        EXPECT_EQ(second.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
        PostMessageA(main, WM_CLOSE, 0, 0);  // the first one closes as Exit closes it
      });
  EXPECT_EQ(first.exitCode, static_cast<DWORD>(kExitOk));
  EXPECT_EQ(Exists(secondRecord), false);
  for (const std::string& kept : {trace, picture}) {
    std::ifstream file(kept);
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "kept") << kept;
  }
  const Decoded decoded = Decode(record);
  EXPECT_FALSE(decoded.display.On());  // switched off by the close
  EXPECT_EQ(decoded.display.ViolationCount(), 0u);
}

struct BoxSearch {
  DWORD processId;
  std::vector<std::string> texts;
};

BOOL CALLBACK AnswerBox(HWND window, LPARAM found) {
  auto& search = *reinterpret_cast<BoxSearch*>(found);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (owner == search.processId && std::wstring(kind) == L"#32770" && IsWindowVisible(window)) {
    std::wstring text(8192, L'\0');
    text.resize(static_cast<std::size_t>(GetDlgItemTextW(window, 0xFFFF, text.data(), 8192)));
    search.texts.push_back(Utf8(text));
    PostMessageW(window, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}

// The message boxes a process shows until it ends, each read and answered with OK.
std::vector<std::string> AnswerBoxesUntilItEnds(const PROCESS_INFORMATION& process) {
  BoxSearch search{process.dwProcessId, {}};
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&search));
  }
  return search.texts;
}

// The full paths of the modules loaded in a process, in UTF-8.
std::vector<std::string> ModulesOf(DWORD processId) {
  std::vector<std::string> modules;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  for (BOOL more = Module32FirstW(snapshot, &module); more;
       more = Module32NextW(snapshot, &module)) {
    modules.push_back(Utf8(module.szExePath));
  }
  CloseHandle(snapshot);
  return modules;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FolderOf(const std::string& path) {
  return Lower(path.substr(0, path.find_last_of("\\/")));
}

TEST(LumerothExe, RunsWithItsFontAndTraceInAFolderOutsideTheAnsiCodePage) {
  ProgramFolder folder("\u0141ukasz \u8def\u5f84");  // Łukasz 路径
  const ProgramFolder records;                       // the driver names its file in ANSI
  const std::string record = records.File("record.txt");
  const std::string trace = folder.File("\u015blad.txt");  // ślad.txt
  std::vector<std::string> boxes;
  const Finished run =
      Start(folder, Joined({"--port", "hardware", "--ticks", "3", "--trace", trace}), record,
            [&](const PROCESS_INFORMATION& p) { boxes = AnswerBoxesUntilItEnds(p); });
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const Decoded decoded = Decode(record);
  ExpectStartThreeFramesAndSwitchOff(decoded);
  EXPECT_EQ(Decode(trace).writes, decoded.writes) << "the trace, under its own name";
  // The date and time along the top: the font was read.
  int lit = 0;
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 128; ++x) lit += decoded.display.Picture().Get(x, y) ? 1 : 0;
  }
  EXPECT_GT(lit, 20);
}

// Closed while start-up's "Error" box (no font.dat) waits for OK, by the main window's close
// (as Exit and the session's end close it) and by the last of --ticks: the box ends, start-up
// goes no further, and the module is never switched on after the shutdown.
TEST(LumerothExe, ClosedWhileAStartUpBoxIsOpenEndsTheBoxAndNeverSwitchesOnAfter) {
  for (const bool byClose : {true, false}) {
    SCOPED_TRACE(byClose ? "WM_CLOSE" : "--ticks 2");
    ProgramFolder folder;
    DeleteFileW(Utf16(folder.File("font.dat")).c_str());
    const std::string record = folder.File("record.txt");
    bool boxSeen = false;
    bool boxLeft = false;
    const Finished run =
        Start(folder, byClose ? "--port hardware" : "--port hardware --ticks 2", record,
              [&](const PROCESS_INFORMATION&) {
                HWND box = nullptr;
                for (int i = 0; i < kWaitSteps && box == nullptr; ++i, Sleep(20)) {
                  box = FindWindowA("#32770", "Error");
                }
                boxSeen = box != nullptr;
                if (byClose) PostMessageA(FindWindowA("LumerothMain", "Lumeroth"), WM_CLOSE, 0, 0);
                for (int i = 0; i < kWaitSteps && box != nullptr && IsWindow(box); ++i) Sleep(20);
                boxLeft = box != nullptr && IsWindow(box);
                if (boxLeft) PostMessageA(box, WM_COMMAND, IDOK, 0);
              });
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(boxLeft) << "the box was not ended by the close";
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;
    const Decoded decoded = Decode(record);
    EXPECT_FALSE(decoded.display.On());
    EXPECT_EQ(std::count(decoded.commands.begin(), decoded.commands.end(), std::uint16_t{0x5F}), 0);
  }
}

// A system library left beside the program is never loaded: pdh, version and comctl32 come
// from the system folder only, the common controls in the version the manifest asks for.
// Wine prefers its own libraries to a file beside the program; told to prefer the file
// (pdh=n,b), it searches as Windows does. (Not for version.dll: Wine's own user32 imports it
// and Wine looks for a library's imports beside the program first, where Windows takes them
// from its known DLLs; the README says how it was checked.)
TEST(LumerothExe, LoadsNoLibraryPlantedBesideItAndTheCommonControlsOfItsManifest) {
  ProgramFolder folder;
  folder.Add("planted\\planted.dll", "pdh.dll");
  const std::string record = folder.File("record.txt");
  const std::string planted = folder.File("planted.txt");
  SetEnvironmentVariableW(L"LUMEROTH_PLANTED_RECORD", Utf16(planted).c_str());
  wchar_t overrides[256] = {};
  GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 256);
  SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"mscoree,mshtml=;pdh=n,b");
  std::vector<std::string> modules;
  const Finished run = Start(folder, "--port hardware", record, [&](const PROCESS_INFORMATION& p) {
    HWND main = nullptr;
    for (int i = 0; i < kWaitSteps && main == nullptr; ++i, Sleep(20)) {
      main = FindWindowA("LumerothMain", "Lumeroth");
    }
    Sleep(1500);  // a tick or two: the counters and the driver in use
    modules = ModulesOf(p.dwProcessId);
    if (main != nullptr) PostMessageA(main, WM_CLOSE, 0, 0);
  });
  SetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides);
  SetEnvironmentVariableW(L"LUMEROTH_PLANTED_RECORD", nullptr);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;
  EXPECT_FALSE(Exists(planted)) << "the planted library was loaded";

  ASSERT_FALSE(modules.empty());
  const std::string programFolder = FolderOf(folder.File("lumeroth.exe"));
  std::string commonControls;
  for (const std::string& module : modules) {
    const std::string name = Lower(module.substr(module.find_last_of("\\/") + 1));
    if (FolderOf(module) == programFolder) {
      EXPECT_TRUE(name == "lumeroth.exe" || name == "dlportio.dll") << module;
    }
    if (name == "comctl32.dll") commonControls = module;
  }
  // Windows keeps version 6 among its side-by-side assemblies, not in the system folder.
  EXPECT_NE(Lower(commonControls).find("\\winsxs\\"), std::string::npos) << commonControls;
  EXPECT_NE(Lower(commonControls).find("common-controls_6595b64144ccf1df_6."), std::string::npos)
      << commonControls;
}

// What Explorer and Windows read from the file: the version of the build, who made it, and a
// manifest for the systems from Windows 7 to 11 with per-monitor resolution.
TEST(LumerothExe, CarriesTheBuildsVersionItsMakersAndItsManifest) {
  const ProgramFolder folder;
  const std::wstring exe = Utf16(folder.File("lumeroth.exe"));
  const auto version = windows_platform::ReadVersionResource(folder.File("lumeroth.exe"));
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
                std::to_string(version->revision),
            LUMEROTH_VERSION_TEXT);

  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  std::string text;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    text.assign(bytes, SizeofResource(image, found));
  }
  std::string strings;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16))) {
    // The string table is UTF-16: its names and values read as every other byte.
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    const DWORD size = SizeofResource(image, found);
    for (DWORD i = 0; i < size; i += 2) strings += bytes[i];
  }
  FreeLibrary(image);
  for (const char* wanted :
       {"version=\"" LUMEROTH_VERSION_TEXT ".0\"", "Microsoft.Windows.Common-Controls",
        "PerMonitorV2", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {  // 8, 8.1, 10 and 11
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
  for (const char* wanted : {"CompanyName", "LegalCopyright", "FileVersion"}) {
    EXPECT_NE(strings.find(wanted), std::string::npos) << wanted;
  }
}

// The commands of a switch-on: the initialisation and the brightness (a run of no frames,
// without its switch-off).
std::vector<std::uint16_t> SwitchOnCommands() {
  std::vector<std::uint16_t> commands = Expected(0).commands;
  commands.resize(commands.size() - 2);
  return commands;
}

TEST(LumerothExe, DarkBeforeTheMachineSleepsAndBackOnceAfterItWakes) {
  ProgramFolder folder;
  const std::string record = folder.File("record.txt");
  std::size_t sleptAt = 0;
  std::size_t writesAsleep = 0;
  const Finished run = Start(folder, "--port hardware", record, [&](const PROCESS_INFORMATION& p) {
    HWND main = nullptr;
    for (int i = 0; i < kWaitSteps && main == nullptr; ++i, Sleep(20)) {
      main = FindWindowA("LumerothMain", "Lumeroth");
    }
    for (int i = 0; i < kWaitSteps && Decode(record).dataBytes < 1024; ++i) Sleep(20);
    if (main == nullptr || Decode(record).dataBytes < 1024) {
      ADD_FAILURE() << "the program did not come up";
      TerminateProcess(p.hProcess, 98);
      return;
    }
    // Sent, as the system sends it: the program has handled it when this returns.
    EXPECT_EQ(SendMessageA(main, WM_POWERBROADCAST, PBT_APMSUSPEND, 0), TRUE);
    const Decoded asleep = Decode(record);
    sleptAt = asleep.commands.size();
    writesAsleep = asleep.writes;
    EXPECT_FALSE(asleep.display.On());
    Sleep(2200);  // two ticks
    EXPECT_EQ(Decode(record).writes, writesAsleep) << "sent while the machine sleeps";

    // A wake-up by the user: the automatic resume, then the user's.
    SendMessageA(main, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendMessageA(main, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    for (int i = 0; i < kWaitSteps && Decode(record).dataBytes < asleep.dataBytes + 1024; ++i)
      Sleep(20);
    PostMessageA(main, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitOk)) << run.output;

  const Decoded decoded = Decode(record);
  ASSERT_GE(sleptAt, 2u);
  // Before the sleep the switch-off was the last thing sent; after it, the switch-on, once,
  // and then the frames.
  EXPECT_EQ(decoded.commands[sleptAt - 2], 0x20);
  EXPECT_EQ(decoded.commands[sleptAt - 1], 0x00);
  const std::vector<std::uint16_t> switchOn = SwitchOnCommands();
  ASSERT_EQ(switchOn.size(), 37u);
  ASSERT_GE(decoded.commands.size(), sleptAt + switchOn.size() + 1);
  EXPECT_EQ(std::vector<std::uint16_t>(
                decoded.commands.begin() + static_cast<std::ptrdiff_t>(sleptAt),
                decoded.commands.begin() + static_cast<std::ptrdiff_t>(sleptAt + switchOn.size())),
            switchOn);
  EXPECT_EQ(decoded.commands[sleptAt + switchOn.size()], 0x64) << "a frame";

  EXPECT_EQ(std::count(decoded.commands.begin(), decoded.commands.end(), 0x5F), 2);
  EXPECT_EQ(decoded.display.ViolationCount(), 0u);
  EXPECT_EQ(decoded.display.Brightness(), 15);
  EXPECT_FALSE(decoded.display.On());  // and the close switched it off
}

// Started from Explorer there is no console to answer on: the help comes in a box, its
// paragraphs and each option a line of their own for the box to wrap.
TEST(LumerothExe, HelpFromExplorerComesInABoxThatReadsWell) {
  const ProgramFolder folder;
  std::wstring command = L"\"" + Utf16(folder.File("lumeroth.exe")) + L"\" --help";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                             nullptr, nullptr, &startup, &process));
  const std::vector<std::string> boxes = AnswerBoxesUntilItEnds(process);
  DWORD status = 0xFFFF;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_EQ(status, static_cast<DWORD>(kExitOk));
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& help = boxes[0];
  for (const char* line :
       {"usage: lumeroth [--port auto|virtual|hardware] [--address ADDR] [--ticks N] ",
        "\n--port auto: the module through the port-I/O driver (the default): Windows has no "
        "list of ports to look in, so this is --port hardware\n",
        "\nWith no options, the monitor runs on the display module at the parallel port "
        "0x378, through the port-I/O driver (dlportio.dll, else InpOut's inpoutx64.dll or "
        "inpout32.dll, beside the program or in the system folder).\n",
        "add --port virtual to its Target."}) {
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n---\n" << help;
  }
  EXPECT_EQ(help.find("kernel"), std::string::npos);
}

}  // namespace
}  // namespace lumeroth::win32
