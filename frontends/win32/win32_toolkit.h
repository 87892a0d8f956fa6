// The Win32 toolkit under the shell's seams: the hidden main window with its timer, the popup
// menu, message boxes and icons made from the program's 16-colour pictures. Each class only
// turns a seam call into the API call and forwards what the window receives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/box_log.h"
#include "platform/icon_handles.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/timer.h"

namespace lumeroth::win32 {

// Window handles and icon handles travel as 32-bit values: user objects keep their meaning in
// the low 32 bits on 64-bit Windows too, and widen back by sign extension.
std::int32_t HandleValue(const void* handle);
template <typename Handle>
Handle FromHandleValue(std::int32_t value) {
  return reinterpret_cast<Handle>(static_cast<std::intptr_t>(value));
}

// An icon of `size` (32 or 16) pixels made from one of the images.
HICON MakeIcon(const IconImage& image, int size);
// The 32x32 image drawn `pixels` wide, for a picture at the screen's resolution.
HICON MakeScaledIcon(const IconImage& image, int pixels);
// The pointing hand shown over a link: 32x32 monochrome, the fingertip at (12, 9).
HCURSOR MakeHandCursor();

// A window class of the program's with the arrow cursor and the given icons (null for none).
// Registering it again is harmless.
void RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON bigIcon,
                         HICON smallIcon, HBRUSH background = nullptr);
// The object a window was created for: the last argument of CreateWindowEx, kept in the
// window from WM_NCCREATE on. Null before that, and once the owner has cleared it.
void* WindowObject(HWND hwnd, UINT message, LPARAM lParam);

// The screen's logical dots per inch, and twips turned into pixels at them.
int ScreenDpiX();
int ScreenDpiY();
int TwipsToPixels(std::int32_t twips, int dpi);

// What the hidden main window receives, for the front end to forward to the shell.
struct MainWindowEvents {
  std::function<void()> tick;
  std::function<void(std::uint16_t)> trayCallback;  // the low word of the mouse message's x
  std::function<void()> close;                      // WM_CLOSE and the end of the session
  std::function<void()> endModalLoops;              // ends the open boxes and menu
  std::function<void()> sessionEnding;              // before the close at the session's end
  std::function<void()> taskbarCreated;             // the notification area (re)started
  std::function<void()> sleeping;                   // the machine is about to sleep
  std::function<void()> woken;                      // and has woken
};

// The hidden main window "Lumeroth": created minimised and hidden, never shown, no taskbar
// button; the refresh timer starts with it. It must be created on the thread that runs the
// message loop.
class Win32MainWindow : public MainWindow {
 public:
  Win32MainWindow(HINSTANCE instance, const IconImage& icon, MainWindowEvents events);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  std::int32_t hWnd() const override { return HandleValue(hwnd_); }
  std::int32_t LogicalDpiX() const override { return ScreenDpiX(); }
  void SetWindowStateNormal() override;
  void SetForegroundWindow() override;
  void Destroy() override;
  void EndModalLoops() override {
    if (events_.endModalLoops) events_.endModalLoops();
  }

  HWND Handle() const { return hwnd_; }
  bool Destroyed() const { return hwnd_ == nullptr; }
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr char kClassName[] = "LumerothMain";

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  MainWindowEvents events_;
  UINT taskbarCreated_ = 0;  // the message Explorer broadcasts when it has started again
  HWND hwnd_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  bool sessionEnded_ = false;
};

class Win32Timer : public Timer {
 public:
  explicit Win32Timer(const Win32MainWindow& window) : window_(window) {}
  void SetInterval(std::int32_t milliseconds) override;
  std::int32_t Interval() const override { return interval_; }
  std::int32_t MaximumInterval() const override { return USER_TIMER_MAXIMUM; }

 private:
  const Win32MainWindow& window_;
  std::int32_t interval_ = kInitialTimerInterval;
};

// Modal boxes owned by the program's active window (an open dialog, which then waits for the
// box) or else by the hidden main window, and brought to the foreground: a box raised by a
// tick or at start-up must not open behind other windows while the refresh waits for it.
// Once the program is ending nobody waits to answer one: from then on each box goes to the
// box log in a file, once, its repeats counted, so nothing holds the sign-out up.
class Win32MessageBoxes : public MessageBoxes {
 public:
  // `logPath` (UTF-8): where boxes go once nobody is there to answer them.
  Win32MessageBoxes(const Win32MainWindow& owner, std::string logPath)
      : owner_(owner), logPath_(std::move(logPath)) {}
  ~Win32MessageBoxes() override;
  Win32MessageBoxes(const Win32MessageBoxes&) = delete;
  Win32MessageBoxes& operator=(const Win32MessageBoxes&) = delete;

  void Show(std::string_view text, std::string_view title, MessageButtons buttons,
            MessageIcon icon) override;
  static UINT Flags(MessageButtons buttons, MessageIcon icon);
  // Nobody may be there to answer: the open boxes end as if OK was pressed, and later ones
  // go to the box log in the file at the log path instead of waiting, each once, its repeats
  // counted; where the file cannot be opened they are dropped.
  void EndOpen();
  bool Unattended() const { return unattended_; }
  // Writes how often each box came back and closes the file; the destructor does it too.
  void CloseLog();

 private:
  const Win32MainWindow& owner_;
  std::string logPath_;
  int open_ = 0;
  bool unattended_ = false;
  std::FILE* logFile_ = nullptr;
  std::unique_ptr<BoxLog> log_;
  bool logFailed_ = false;
};

// TrackPopupMenu at the mouse, with the foreground dance that lets a click elsewhere dismiss
// it: the window is brought to the foreground before, and a WM_NULL posted after.
class Win32PopupMenu : public PopupMenu {
 public:
  explicit Win32PopupMenu(const Win32MainWindow& window) : window_(window) {}
  std::int32_t Popup(std::span<const MenuItem> items, std::int32_t defaultId) override;
  // Closes the open menu, as a click elsewhere would.
  static void Dismiss() { EndMenu(); }

 private:
  const Win32MainWindow& window_;
};

// Icons at the size the notification area shows.
class Win32IconHandles : public IconHandles {
 public:
  std::int32_t CreateIcon(const IconImage& image) override;
  void DestroyIcon(std::int32_t handle) override;
};

}  // namespace lumeroth::win32
