// The Win32 bindings driven through the program's own windows, as the system would drive
// them: the notification area's callback message, the popup menu chosen with the mouse, keys
// typed into the dialogs, clicks, the session's end. Behind them the real application runs
// on the virtual display, with fakes for the counters, the clock and the notification area.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_support/icon_images.h"
#include "frontends/win32/box_text.h"
#include "frontends/win32/win32_front_end.h"
#include "monitor/system_info.h"
#include "platform/failure.h"
#include "tests/frontends/win32/screen_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_toolkit.h"
#include "tray/system_tray.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::win32 {
namespace {

using test::Capture;
using test::CaptureClient;
using test::CaptureWindow;
using test::SavePng;

std::string Screenshot(const char* name) {
  return std::string(LUMEROTH_SCREENSHOT_DIR) + "/" + name + ".png";
}

// The virtual display, or a port whose every write fails (a driver gone) once `broken`.
struct BreakablePort : PortIO {
  // Holds only a reference, so the display must outlive the port.
  explicit BreakablePort(VirtualDisplay& module) : display(module) {}
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override {
    // The flag is looked at on every write, so a test can let the program start normally and break
    // the port later. The session-end test finds this number and text again in the log.
    if (broken) throw Failure(126, "The specified module could not be found.");
    display.DlPortWritePortUshort(port, value);
  }
  VirtualDisplay& display;
  bool broken = false;
};

// The process id in the name keeps test processes that run at the same time apart. GetTempPathA
// ends its result with a backslash, so none is added here.
std::string TempFile(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name + "-" + std::to_string(GetCurrentProcessId());
}

// The whole application with its surroundings, built afresh for each test. The order of the
// members matters: the front end is handed the ones above it, so it comes last, which builds it
// after them and destroys it before them.
struct Rig {
  // Runs once the members exist, so the counters have their values before a test calls Load().
  Rig() {
    perf.values[kCPUCounterPath] = 37.0;
    perf.values[kMemCounterPath] = 512.0 * 1024 * 1024;
  }
  ~Rig() {
    // The log goes first, because RemoveDirectoryA removes only an empty folder. The folder's name
    // is the log's path up to its last backslash.
    DeleteFileA(boxLog.c_str());
    RemoveDirectoryA(boxLog.substr(0, boxLog.find_last_of('\\')).c_str());
  }

  const std::string boxLog = TempFile("lumeroth-boxes") + "\\lumeroth.log";
  VirtualDisplay display{888};
  BreakablePort port{display};
  fake::FakeClock clock;
  fake::FakePerfData perf;
  fake::RecordingNotifyIcon notifyIcon;
  fake::FakeInstanceCheck instanceCheck{false};
  fake::FakeEnvironment environment{LUMEROTH_SOURCE_DIR "/graphics", {1, 0, 0}};
  fake::RecordingShellOpen shellOpen;
  Win32FrontEnd frontEnd{{GetModuleHandleA(nullptr), port, &display, clock, perf, notifyIcon,
                          instanceCheck, environment, shellOpen, boxLog}};

  HWND Main() const { return frontEnd.window.Handle(); }

  // Dispatches messages until `done` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the time, so one that has come true during the last pump
    // still counts. Each round waits at most 10 ms and wakes earlier when a message arrives, which
    // keeps the loop from spinning.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frontEnd.Pump();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
  }
  void Settle() {
    // The condition never holds, so this dispatches messages for the full 200 ms and drops the
    // false it gets back. Posted messages and repaints are given that time to be handled before a
    // test looks at the result.
    PumpUntil([] { return false; }, 200);
  }

  // Finds an open dialog by its exact caption, null when there is none. Tests use it both to get
  // the handle and to show that a dialog was opened.
  HWND Dialog(const char* caption) const {
    for (HWND dialog : frontEnd.dialogs.OpenDialogs()) {
      char text[64] = {};
      GetWindowTextA(dialog, text, sizeof text);
      if (caption == std::string(text)) return dialog;
    }
    return nullptr;
  }
};

std::string WindowText(HWND window) {
  // The buffer starts zeroed, so a window without text gives an empty string; longer texts are cut
  // at 255 characters.
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

void TrayEvent(HWND main, WORD event) {
  // The mouse message travels in the low word of lParam. SendMessageA returns only after the
  // window has handled it, so when a right click opens the menu, the menu has been shown and
  // closed by the time this returns.
  SendMessageA(main, kTrayCallbackMessage, 0, MAKELPARAM(event, 0));
}

// A menu as it was shown: its items top to bottom and which is the default.
struct ShownMenu {
  std::vector<std::string> captions;  // "-" for a separator
  std::vector<bool> grayed;
  // Stays -1 when no item is marked as the default.
  int defaultPosition = -1;
  bool seen = false;
};

// While the popup menu runs its own loop, a thread timer reads the menu, takes the
// screenshot and clicks the item with `caption` (none: Escape).
class MenuChooser {
 public:
  MenuChooser(std::string caption, const char* screenshot = nullptr)
      : caption_(std::move(caption)), screenshot_(screenshot) {
    current_ = this;
    // The timer belongs to this thread and to no window, so the menu's own message loop delivers
    // it as well. The chooser must therefore exist before the tray event that opens the menu; it
    // then looks for the menu every 100 ms.
    timer_ = SetTimer(nullptr, 0, 100, OnTimer);
  }
  ~MenuChooser() {
    // Stopping the timer and clearing the pointer keep a late tick from reaching a destroyed
    // chooser.
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  ShownMenu shown;

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    // A timer callback gets no object pointer, so it finds the chooser through the static member.
    // Once the menu has been read, further ticks do nothing, which prevents a second click.
    if (current_ && !current_->shown.seen) current_->Choose();
  }

  void Choose() {
    // "#32768" is the system's window class for menus. If the popup is not up yet, the method
    // returns without setting `seen` and the next tick tries again.
    HWND popup = FindWindowA("#32768", nullptr);
    if (popup == nullptr || !IsWindowVisible(popup)) return;
    auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    if (menu == nullptr) return;
    // Set before the slow steps below. A test that finds this false knows that no menu appeared.
    shown.seen = true;
    const int count = GetMenuItemCount(menu);
    int chosen = -1;
    for (int position = 0; position < count; ++position) {
      char text[64] = {};
      MENUITEMINFOA item{};
      item.cbSize = sizeof item;
      item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
      item.dwTypeData = text;
      // The call overwrites this length, so the structure is filled in anew for each item.
      item.cch = sizeof text;
      GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item);
      const bool separator = (item.fType & MFT_SEPARATOR) != 0;
      // Separators get an entry too, so an index into `captions` or `grayed` is the item's
      // position in the menu: in the tray menu 2 is the on/off command and 3 is Reinitialize
      // Display.
      shown.captions.push_back(separator ? "-" : text);
      shown.grayed.push_back((item.fState & MFS_GRAYED) != 0);
      if (item.fState & MFS_DEFAULT) shown.defaultPosition = position;
      if (!separator && caption_ == text) chosen = position;
    }
    if (screenshot_) SavePng(CaptureWindow(popup), Screenshot(screenshot_));
    // Without a matching caption the menu is closed with no command, so the tray event can return
    // and the test does not hang.
    if (chosen < 0) {
      EndMenu();
      return;
    }
    RECT rect{};
    // With a null window the item of a popup menu is given in screen coordinates, which is what
    // SetCursorPos takes. The middle of the item is clicked.
    GetMenuItemRect(nullptr, menu, static_cast<UINT>(chosen), &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // The press and the release are only queued here; the menu's loop handles them after this
    // callback has returned.
    SendInput(2, clicks, sizeof(INPUT));
  }

  std::string caption_;
  const char* screenshot_;
  UINT_PTR timer_ = 0;
  // One pointer for the class, so only one chooser may exist at a time. The tests end each
  // chooser's block before they make the next.
  static inline MenuChooser* current_ = nullptr;
};

// A message box shown by the program, read and dismissed by another thread.
class BoxWatcher {
 public:
  explicit BoxWatcher(const char* title) {
    // The program's thread is held inside the box until someone answers it, so the search needs a
    // thread of its own. It looks up to 500 times, 10 ms apart, which is about five seconds. The
    // title is kept as a pointer and must stay valid that long; the tests pass literals.
    thread_ = std::thread([this, title] {
      for (int i = 0; i < 500 && !stop_; ++i) {
        HWND box = FindWindowA("#32770", title);
        if (box && IsWindowVisible(box)) {
          char shown[256] = {};
          // 0xFFFF is the id of the control that holds a message box's text.
          GetDlgItemTextA(box, 0xFFFF, shown, sizeof shown);
          text = shown;
          // Read while the box still exists, since the next step dismisses it.
          owner = GetWindow(box, GW_OWNER);
          PostMessageA(box, WM_COMMAND, IDOK, 0);
          // Set after `text` and `owner` are written. As the flag is atomic, a thread that reads
          // true here may read those two as well.
          seen = true;
          return;
        }
        Sleep(10);
      }
    });
  }
  ~BoxWatcher() {
    // Ends the search early when no box has come up. The join is required: destroying a thread
    // that is still joinable terminates the program.
    stop_ = true;
    thread_.join();
  }
  std::atomic<bool> seen{false};
  std::string text;
  HWND owner = nullptr;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// An icon drawn over a background of `backdrop`, pixel by pixel as 0xRRGGBB.
std::vector<std::uint32_t> DrawnIcon(HICON icon, int size, std::uint32_t backdrop) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  // Rows from the top, so that pixel (x, y) is at y * size + x.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  auto* words = static_cast<std::uint32_t*>(bits);
  // The backdrop has to be there before the icon is drawn; where the mask is transparent it stays
  // visible, and the comparison looks for it there.
  std::fill_n(words, size * size, backdrop);
  DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::vector<std::uint32_t> pixels(words, words + size * size);
  // The high byte is no part of the colour and would spoil the comparison with 0xRRGGBB values.
  for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Compares a drawn icon with the image it was made from. A palette index past the end of the
// palette marks a transparent pixel, where the backdrop must show through; a backdrop found in no
// palette keeps the two cases apart.
template <int Size>
void ExpectIconShows(HICON icon, const IconBitmap<Size>& image) {
  constexpr std::uint32_t kBackdrop = 0x123456;  // in no palette
  const std::vector<std::uint32_t> drawn = DrawnIcon(icon, Size, kBackdrop);
  int wrong = 0;
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const std::uint8_t index = image.At(x, y);
      const std::uint32_t expected = index < kIconPalette.size() ? kIconPalette[index] : kBackdrop;
      // The count goes up only for a pixel that differs, and just the first three are reported one
      // by one. A wholly wrong icon thus gives three lines and the total instead of a thousand
      // failures.
      if (drawn[static_cast<std::size_t>(y * Size + x)] != expected && wrong++ < 3) {
        ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Win32Icons, MadeFromTheSixteenColourImagesWithTheirTransparency) {
  // Each picture is made in both sizes, and each size is compared with its own image, not with the
  // other one scaled.
  for (const IconImage& image : {LevelMeterIcon(3), ProgramIcon(), QuestionIcon()}) {
    HICON large = MakeIcon(image, 32);
    HICON small = MakeIcon(image, 16);
    ExpectIconShows(large, image.large);
    ExpectIconShows(small, image.small);
    DestroyIcon(large);
    DestroyIcon(small);
  }
}

TEST(Win32MainWindow, HiddenWithoutTaskbarButtonTrayIconOnAndTicking) {
  Rig rig;
  rig.frontEnd.Load();
  HWND main = rig.Main();
  EXPECT_EQ(WindowText(main), "Lumeroth");
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_TRUE(IsIconic(main));
  EXPECT_TRUE(GetWindowLongPtrA(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(GetWindowLongPtrA(main, GWL_STYLE) & WS_MAXIMIZEBOX);

  // Loading must reach the notification area exactly once, with the call that adds the icon.
  ASSERT_EQ(rig.notifyIcon.calls.size(), 1u);
  const NotifyRecord& record = rig.notifyIcon.calls[0].record;
  EXPECT_EQ(rig.notifyIcon.calls[0].message, notify_message::kAdd);
  // Bytes 4 to 7 of the record hold the window handle, lowest byte first, and are put together
  // again for the comparison.
  EXPECT_EQ(record[4] | record[5] << 8 | record[6] << 16 | record[7] << 24,
            static_cast<int>(rig.frontEnd.window.hWnd()));
  EXPECT_TRUE(rig.display.On());
  EXPECT_EQ(rig.display.Brightness(), 15);

  // The timer of the window runs the ticks: a frame reaches the module.
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.perf.collections >= 1; }, 4000));
  EXPECT_TRUE(rig.display.Picture().Get(3, 8));  // the graph's frame
}

TEST(Win32MainWindow, TrayCallbacksDecodeTheMouseMessage) {
  Rig rig;
  rig.frontEnd.Load();
  HWND main = rig.Main();
  // Plain moves, single clicks, a right press and a right double click do nothing.
  for (const WORD event : {WORD{512}, WORD{513}, WORD{514}, WORD{516}, WORD{518}}) {
    TrayEvent(main, event);
  }
  // Gives a wrongly opened dialog time to appear before the list is found empty.
  rig.Settle();
  EXPECT_TRUE(rig.frontEnd.dialogs.OpenDialogs().empty());

  TrayEvent(main, 515);  // left double click
  rig.Settle();
  HWND about = rig.Dialog("About Lumeroth");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(IsWindowVisible(about));
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_EQ(WindowText(Win32DialogToolkit::Control(about, "lblVersion")), "Version 1.0.0");
  EXPECT_EQ(GetFocus(), Win32DialogToolkit::Control(about, "cmdOk"));
  SavePng(CaptureWindow(about), Screenshot("about"));

  // A second double click while the box is open must not open another; the count of open dialogs
  // stays at 1.
  TrayEvent(main, 515);
  rig.Settle();
  EXPECT_EQ(rig.frontEnd.dialogs.OpenDialogs().size(), 1u);

  // The link asks the shell every time and the box stays; Ok closes it.
  HWND link = Win32DialogToolkit::Control(about, "lblURL");
  // The same message a static control sends its parent when clicked: its id in the low word, the
  // notification in the high word and its handle in lParam.
  SendMessageA(about, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), STN_CLICKED),
               reinterpret_cast<LPARAM>(link));
  SendMessageA(about, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), STN_CLICKED),
               reinterpret_cast<LPARAM>(link));
  EXPECT_EQ(rig.shellOpen.opened.size(), 2u);
  SendMessageA(Win32DialogToolkit::Control(about, "cmdOk"), BM_CLICK, 0, 0);
  rig.Settle();
  EXPECT_FALSE(IsWindow(about));
  EXPECT_TRUE(rig.frontEnd.dialogs.OpenDialogs().empty());
}

TEST(Win32MainWindow, RightClickMenuFollowsTheDisplayAndItsCommandsRun) {
  Rig rig;
  rig.frontEnd.Load();
  HWND main = rig.Main();
  {
    // Made before the event, since its timer has to be running when the menu opens. The block ends
    // the chooser before the next one is made.
    MenuChooser chooser("Turn Display Off", "menu");
    // 517 is the release of the right button, the event that opens the menu; the press alone, 516,
    // does nothing.
    TrayEvent(main, 517);
    ASSERT_TRUE(chooser.shown.seen);
    EXPECT_EQ(chooser.shown.captions,
              (std::vector<std::string>{"Preferences", "-", "Turn Display Off",
                                        "Reinitialize Display", "-", "About...", "-", "Exit"}));
    EXPECT_EQ(chooser.shown.defaultPosition, 0);
    EXPECT_FALSE(chooser.shown.grayed[3]);
  }
  // Checked without pumping: the chosen command has run by the time the tray event returns.
  EXPECT_FALSE(rig.display.On());
  {
    MenuChooser chooser("Preferences");
    TrayEvent(main, 517);
    ASSERT_TRUE(chooser.shown.seen);
    // The same position now offers the opposite command, and reinitializing is grayed while the
    // display is off.
    EXPECT_EQ(chooser.shown.captions[2], "Turn Display On");
    EXPECT_TRUE(chooser.shown.grayed[3]);  // Reinitialize Display
  }
  rig.Settle();
  EXPECT_NE(rig.Dialog("Preferences"), nullptr);
  {
    // Preferences is still open here, so Exit must also close the dialogs and take the icon out of
    // the notification area.
    MenuChooser chooser("Exit");
    TrayEvent(main, 517);
    ASSERT_TRUE(chooser.shown.seen);
  }
  EXPECT_TRUE(rig.frontEnd.window.Destroyed());
  EXPECT_TRUE(rig.frontEnd.dialogs.OpenDialogs().empty());
  EXPECT_EQ(rig.notifyIcon.calls.back().message, notify_message::kDelete);
}

TEST(Win32Preferences, KeyFilterLeaveFocusCheckAndApply) {
  Rig rig;
  rig.frontEnd.Load();
  rig.frontEnd.app.main.mnuPreferences_Click();
  rig.Settle();
  HWND preferences = rig.Dialog("Preferences");
  ASSERT_NE(preferences, nullptr);
  HWND text = Win32DialogToolkit::Control(preferences, "txtRefreshTime");
  HWND icon = Win32DialogToolkit::Control(preferences, "chkEnableCPUIcon");
  EXPECT_EQ(WindowText(text), "1000");
  EXPECT_EQ(SendMessageA(icon, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetFocus(), Win32DialogToolkit::Control(preferences, "cmdOk"));
  SavePng(CaptureWindow(preferences), Screenshot("preferences"));

  // Only digits and backspace reach the box.
  SetFocus(text);
  // Selects the whole text, so the first digit typed replaces the old "1000".
  SendMessageA(text, EM_SETSEL, 0, -1);
  // The letters, the signs and the space are dropped, which leaves 2, 5, 0 and 7; the backspace
  // then removes the 7, so "250" remains.
  for (const char key : std::string("2a5-.x0 7\b")) {
    SendMessageA(text, WM_CHAR, static_cast<unsigned char>(key), 0);
  }
  EXPECT_EQ(WindowText(text), "250");

  // Leaving the box with no positive number in it: the box, then the focus back.
  SetWindowTextA(text, "000");
  {
    // The watcher has to be running before the focus moves, because the box waits for an answer
    // once it is up.
    BoxWatcher watcher("Input Error");
    SetFocus(Win32DialogToolkit::Control(preferences, "cmdCancel"));
    ASSERT_TRUE(rig.PumpUntil([&] { return watcher.seen.load(); }));
    // Lets the box close and the focus return before the focus is looked at.
    rig.Settle();
    EXPECT_EQ(watcher.text, "Please enter a positive number for the refresh time.");
    EXPECT_EQ(watcher.owner, preferences);
  }
  EXPECT_EQ(GetFocus(), text);
  EXPECT_EQ(WindowText(text), "000");

  // Apply puts the edits in force and leaves the dialog open.
  SetWindowTextA(text, "250");
  // The box was checked at the start, so this click clears it and the setting below must be 0.
  SendMessageA(icon, BM_CLICK, 0, 0);
  SendMessageA(Win32DialogToolkit::Control(preferences, "cmdApply"), BM_CLICK, 0, 0);
  rig.Settle();
  // The new time must reach both the running timer and the stored settings.
  EXPECT_EQ(rig.frontEnd.timer.Interval(), 250);
  EXPECT_EQ(rig.frontEnd.app.info.lRefreshTime, 250);
  EXPECT_EQ(rig.frontEnd.app.info.iEnableCPUIcon, 0);
  ASSERT_FALSE(rig.notifyIcon.calls.empty());
  EXPECT_EQ(rig.notifyIcon.calls.back().message, notify_message::kModify);
  EXPECT_TRUE(IsWindow(preferences));

  // The close box is Cancel.
  SendMessageA(preferences, WM_CLOSE, 0, 0);
  rig.Settle();
  EXPECT_FALSE(IsWindow(preferences));
}

// Preferences placed from its twips at `dpiX` by `dpiY` dots per inch.
void ExpectPreferencesLaidOutAt(HWND preferences, int dpiX, int dpiY) {
  RECT client{};
  GetClientRect(preferences, &client);
  // A client rectangle starts at 0, 0, so right and bottom are its size. An inch is 1440 twips: at
  // 96 dots per inch, 5055 twips are 337 pixels and 4215 are 281.
  EXPECT_EQ(client.right, TwipsToPixels(5055, dpiX));
  EXPECT_EQ(client.bottom, TwipsToPixels(4215, dpiY));
  struct Place {
    const char* control;
    std::int32_t frameX, frameY;  // its container's place: the tab sits at 0, 0
    std::int32_t x, y, width, height;
  };
  for (const Place& place : {Place{"txtRefreshTime", 0, 0, 1800, 1200, 2055, 285},
                             Place{"optDisplayMode", 240, 480, 120, 240, 2175, 255},
                             Place{"cmdApply", 0, 0, 3720, 3720, 1215, 375}}) {
    SCOPED_TRACE(place.control);
    RECT rect{};
    HWND control = Win32DialogToolkit::Control(preferences, place.control);
    GetWindowRect(control, &rect);
    // From screen coordinates into those of the dialog's client area, both corners at once.
    MapWindowPoints(nullptr, preferences, reinterpret_cast<POINT*>(&rect), 2);
    // The container's place and the control's place inside it are converted separately and then
    // added, so each is rounded on its own.
    EXPECT_EQ(rect.left, TwipsToPixels(place.frameX, dpiX) + TwipsToPixels(place.x, dpiX));
    EXPECT_EQ(rect.top, TwipsToPixels(place.frameY, dpiY) + TwipsToPixels(place.y, dpiY));
    EXPECT_EQ(rect.right - rect.left, TwipsToPixels(place.width, dpiX));
    EXPECT_EQ(rect.bottom - rect.top, TwipsToPixels(place.height, dpiY));
  }
  // The dialog font, 8 points high at this resolution.
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(
                 Win32DialogToolkit::Control(preferences, "txtRefreshTime"), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  // A negative height asks for the height of the characters without the extra space of the cell.
  // Eight points at 96 dots per inch give 8 * 96 / 72, rounded to 11; at 144 they give 16.
  EXPECT_EQ(font.lfHeight, -MulDiv(8, dpiY, 72));
}

TEST(Win32Preferences, LaidOutFromTwipsAtTheScreensResolutionAndAgainOnAnotherMonitor) {
  Rig rig;
  rig.frontEnd.Load();
  rig.frontEnd.app.main.mnuPreferences_Click();
  HWND preferences = rig.Dialog("Preferences");
  ASSERT_NE(preferences, nullptr);
  {
    SCOPED_TRACE("at the screen's resolution");
    ExpectPreferencesLaidOutAt(preferences, ScreenDpiX(), ScreenDpiY());
  }
  // Moved to a monitor at 150%: the system suggests a place and tells the new resolution.
  RECT suggested{};
  GetWindowRect(preferences, &suggested);
  // 144 dots per inch is one and a half times the usual 96, so the suggested rectangle grows by
  // the same factor.
  suggested.right = suggested.left + (suggested.right - suggested.left) * 3 / 2;
  suggested.bottom = suggested.top + (suggested.bottom - suggested.top) * 3 / 2;
  SendMessageA(preferences, WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  RECT placed{};
  GetWindowRect(preferences, &placed);
  // Only the corner is compared with the suggestion. The size is checked below against the twips
  // at the new resolution.
  EXPECT_EQ(placed.left, suggested.left);
  EXPECT_EQ(placed.top, suggested.top);
  SCOPED_TRACE("at 144 dots per inch");
  ExpectPreferencesLaidOutAt(preferences, 144, 144);
}

TEST(Win32MainWindow, CloseAndSessionEndRunTheShutdown) {
  // Each way of ending gets its own rig, since the first one destroys the main window. Both must
  // leave the same state: display off, window gone, dialogs closed, icon removed.
  for (const bool sessionEnd : {false, true}) {
    SCOPED_TRACE(sessionEnd ? "WM_ENDSESSION" : "WM_CLOSE");
    Rig rig;
    rig.frontEnd.Load();
    rig.frontEnd.app.main.mnuPreferences_Click();
    HWND main = rig.Main();
    if (sessionEnd) {
      // TRUE agrees to the end of the session; the shutdown itself is checked after WM_ENDSESSION.
      EXPECT_EQ(SendMessageA(main, WM_QUERYENDSESSION, 0, 0), TRUE);
      SendMessageA(main, WM_ENDSESSION, TRUE, 0);
    } else {
      SendMessageA(main, WM_CLOSE, 0, 0);
    }
    EXPECT_FALSE(rig.display.On());
    EXPECT_TRUE(rig.frontEnd.window.Destroyed());
    EXPECT_TRUE(rig.frontEnd.dialogs.OpenDialogs().empty());
    EXPECT_EQ(rig.notifyIcon.calls.back().message, notify_message::kDelete);
  }
}

TEST(Win32VirtualDisplay, WindowShowsTheModuleDimmedAndDark) {
  Rig rig;
  rig.frontEnd.Load();
  VirtualDisplayWindow& window = *rig.frontEnd.displayWindow;
  // Runs one tick by hand instead of waiting for the timer, so the module has a picture before the
  // window is refreshed.
  rig.frontEnd.app.main.tmrOneSecond_Timer();
  window.Refresh();
  rig.Settle();
  const int scale = window.Scale();
  RECT client{};
  GetClientRect(window.Handle(), &client);
  // The dot at (x, y) of the module, in the client area.
  const int left = (client.right - (128 + 4) * scale) / 2 + 2 * scale;
  // The picture is 64 dots high with a border of two dots on each side, centred in the client
  // area. With a scale of 4 and a client height of 300 the first dot starts at (300 - 272) / 2 + 8
  // = 22.
  const int top = (client.bottom - (64 + 4) * scale) / 2 + 2 * scale;
  auto dot = [&](const Capture& picture, int x, int y) {
    return picture.At(left + x * scale, top + y * scale);
  };
  const Capture lit = CaptureClient(window.Handle());
  SavePng(CaptureWindow(window.Handle()), Screenshot("virtual_display"));
  EXPECT_EQ(dot(lit, 3, 8), DotColour(true, true, 15));  // the graph's frame
  EXPECT_EQ(dot(lit, 0, 8), DotColour(false, true, 15));

  rig.frontEnd.app.vfd.SetBrightness(3);
  window.Refresh();
  rig.Settle();
  EXPECT_EQ(dot(CaptureClient(window.Handle()), 3, 8), DotColour(true, true, 3));

  rig.frontEnd.app.main.mnuStartStop_Click();  // off
  window.Refresh();
  rig.Settle();
  // With the display off, the dot that was lit before must look like an unset dot.
  EXPECT_EQ(dot(CaptureClient(window.Handle()), 3, 8), DotColour(false, false, 3));
  EXPECT_EQ(WindowText(window.Handle()), "Lumeroth virtual display (off)");
}

TEST(Win32MainWindow, TheIconComesBackWhenTheNotificationAreaStartsAgain) {
  Rig rig;
  rig.frontEnd.Load();
  // Registering the same name gives the same number throughout the session, so this is the message
  // the window listens for.
  const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  // After the image has changed the record holds only the icon flag; the icon is added
  // again whole, and the record stays as it was.
  rig.frontEnd.app.tray.TrayChangeIcon(rig.frontEnd.app.icons.Icon());
  // A copy taken before the message, to show afterwards that adding the icon again left the
  // program's own record alone.
  const NOTIFYICONDATA before = rig.frontEnd.app.tray.TrayData;
  SendMessageA(rig.Main(), taskbarCreated, 0, 0);
  // The calls so far are the add at loading, the change of image and the new add.
  ASSERT_EQ(rig.notifyIcon.calls.size(), 3u);
  EXPECT_EQ(rig.notifyIcon.calls[2].message, notify_message::kAdd);
  NOTIFYICONDATA expected = before;
  expected.uFlags = 7;
  EXPECT_EQ(rig.notifyIcon.calls[2].record, expected.Bytes());
  EXPECT_EQ(rig.frontEnd.app.tray.TrayData.Bytes(), before.Bytes());

  // Once removed it stays removed.
  SendMessageA(rig.Main(), WM_CLOSE, 0, 0);
  // Counted after the close, so the removal is included and any further call would show up as a
  // difference.
  const std::size_t calls = rig.notifyIcon.calls.size();
  rig.frontEnd.app.tray.TrayAddAgain();
  EXPECT_EQ(rig.notifyIcon.calls.size(), calls);
}

TEST(Win32MessageBoxes, OwnedByTheActiveDialogOrElseTheHiddenWindow) {
  Rig rig;
  rig.frontEnd.Load();
  {
    // Show() does not return until the box is answered, so without the watcher's thread this test
    // would wait forever.
    BoxWatcher watcher("Lumeroth");
    rig.frontEnd.boxes.Show("from a tick", "Lumeroth", MessageButtons::kOk, MessageIcon::kError);
    EXPECT_TRUE(watcher.seen);
    // No dialog is open here, so the owner falls back to the main window, hidden as it is.
    EXPECT_EQ(watcher.owner, rig.Main());
  }
  EXPECT_NE(Win32MessageBoxes::Flags(MessageButtons::kOk, MessageIcon::kError) & MB_SETFOREGROUND,
            0u);
}

// The session ends with a port that fails every write: no box waits for an answer, each goes
// to the log once, and how often it came back follows.
TEST(Win32MainWindow, AtTheSessionsEndBoxesGoToTheLogEachOnce) {
  Rig rig;
  rig.frontEnd.Load();
  // Broken only after loading, so the failing writes begin with the shutdown.
  rig.port.broken = true;
  {
    // Here the watcher is expected to find nothing. If a box did come up, it would be dismissed
    // and the check below would fail, instead of the test hanging.
    BoxWatcher watcher("Error");
    EXPECT_EQ(SendMessageA(rig.Main(), WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageA(rig.Main(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(watcher.seen) << watcher.text;
  }
  EXPECT_TRUE(rig.frontEnd.window.Destroyed());
  // The log is closed before it is read, and the line with the number of repeats is expected at
  // its end.
  rig.frontEnd.boxes.CloseLog();  // as the program ends
  std::ifstream file(rig.boxLog);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // One opening line, the error once, and the count of its repeats; a box logged at each failing
  // write would give more lines.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("lumeroth: the program is ending"), std::string::npos) << lines[0];
  // Finding the text at position 0 means that the line starts with it.
  EXPECT_EQ(lines[1].rfind("[Error] ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("126 - The specified module could not be found."), std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("more times)"), std::string::npos) << lines[2];
}

// Leaving the dialog for another program and coming back keeps the focus where it was; the
// refresh box's check then runs when the focus moves on inside the dialog.
TEST(Win32Preferences, BackFromAnotherWindowTheFocusIsWhereItWas) {
  Rig rig;
  rig.frontEnd.Load();
  rig.frontEnd.app.main.mnuPreferences_Click();
  rig.Settle();
  HWND preferences = rig.Dialog("Preferences");
  ASSERT_NE(preferences, nullptr);
  HWND text = Win32DialogToolkit::Control(preferences, "txtRefreshTime");
  SetFocus(text);
  // An empty box fails the check for a positive number, so the input error would appear if that
  // check ran when the focus leaves for another window.
  SetWindowTextA(text, "");

  HWND other = CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                               0, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetActiveWindow(other);
  rig.Settle();
  // Confirms that the focus has really left, since otherwise its return below would prove nothing.
  EXPECT_NE(GetFocus(), text);
  SetActiveWindow(preferences);
  rig.Settle();
  EXPECT_EQ(GetFocus(), text);
  DestroyWindow(other);
  {
    BoxWatcher watcher("Input Error");
    // A move inside the dialog does run the check, and after the box the focus is back in the text
    // box.
    SetFocus(Win32DialogToolkit::Control(preferences, "cmdApply"));
    EXPECT_TRUE(rig.PumpUntil([&] { return watcher.seen.load(); }));
  }
  rig.Settle();
  EXPECT_EQ(GetFocus(), text);
}

// Enter presses the focused push button and no other: there is no default button.
TEST(Win32Dialogs, EnterPressesTheFocusedPushButton) {
  Rig rig;
  rig.frontEnd.Load();
  rig.frontEnd.app.main.mnuPreferences_Click();
  rig.Settle();
  HWND preferences = rig.Dialog("Preferences");
  ASSERT_NE(preferences, nullptr);
  HWND text = Win32DialogToolkit::Control(preferences, "txtRefreshTime");
  auto enter = [&](HWND focus) {
    SetFocus(focus);
    // Posted and not sent, so that the keys pass through the message loop as typed ones do. The
    // data give a repeat count of 1 and scan code 0x1C; the release also sets the two top bits.
    PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(focus, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001));
    rig.Settle();
  };
  SetWindowTextA(text, "250");
  enter(text);
  // The edit stands only in the text box, so the timer must still have its first interval.
  EXPECT_EQ(rig.frontEnd.timer.Interval(), 1000) << "Enter in the text box applies nothing";
  EXPECT_TRUE(IsWindow(preferences));
  // The same key on Apply puts the 250 in force and leaves the dialog open.
  enter(Win32DialogToolkit::Control(preferences, "cmdApply"));
  EXPECT_EQ(rig.frontEnd.timer.Interval(), 250);
  EXPECT_TRUE(IsWindow(preferences));

  rig.frontEnd.app.main.mnuAbout_Click();
  rig.Settle();
  HWND about = rig.Dialog("About Lumeroth");
  ASSERT_NE(about, nullptr);
  enter(Win32DialogToolkit::Control(about, "cmdOk"));
  EXPECT_FALSE(IsWindow(about));
}

TEST(Win32MessageBoxes, ConsoleTextLaidOutForABox) {
  const std::string console =
      "usage: lumeroth [--port auto|virtual]\n"
      "                [--help]\n"
      "\n"
      "With no options, the monitor runs\n"
      "on the module.\n"
      "\n"
      "  --port auto      the module when found, the virtual\n"
      "                   display otherwise\n"
      "  --graph filled|line   start with the graph filled\n"
      "  --help\n"
      "\n";
  // Lines broken for the console are joined again within a paragraph, and the indented usage line
  // is joined to the one above it. An option and its description get a colon between them, --help
  // has no description and so no colon, and the blank line at the end is dropped.
  EXPECT_EQ(ForMessageBox(console),
            "usage: lumeroth [--port auto|virtual] [--help]\n"
            "\n"
            "With no options, the monitor runs on the module.\n"
            "\n"
            "--port auto: the module when found, the virtual display otherwise\n"
            "--graph filled|line: start with the graph filled\n"
            "--help");
}

}  // namespace
}  // namespace lumeroth::win32
