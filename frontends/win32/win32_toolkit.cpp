#include "frontends/win32/win32_toolkit.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/windows/utf16.h"

namespace lumeroth::win32 {
namespace {

// Colour words for a 32-bit bitmap: blue, green, red, alpha.
std::uint32_t Bgra(std::uint8_t colour) {
  if (colour >= kIconPalette.size()) return 0;  // transparent
  return 0xFF000000u | kIconPalette[colour];
}

// The bitmap drawn `pixels` wide and high, each pixel taken from the nearest source pixel.
template <int Size>
HICON IconFromBitmap(const IconBitmap<Size>& bitmap, int pixels) {
  // Colour as 32-bit pixels (alpha 0 where transparent) and the AND mask, 1 where the
  // screen shows through; mask rows are padded to 16 bits as CreateBitmap wants.
  const auto count = static_cast<std::size_t>(pixels);
  std::vector<std::uint32_t> colour(count * count);
  const int maskStride = ((pixels + 15) / 16) * 2;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * count, 0);
  for (int y = 0; y < pixels; ++y) {
    for (int x = 0; x < pixels; ++x) {
      const std::uint8_t index = bitmap.At(x * Size / pixels, y * Size / pixels);
      colour[static_cast<std::size_t>(y * pixels + x)] = Bgra(index);
      if (index >= kIconPalette.size()) {
        mask[static_cast<std::size_t>(y * maskStride + x / 8)] |=
            static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = CreateBitmap(pixels, pixels, 1, 1, mask.data());
  info.hbmColor = CreateBitmap(pixels, pixels, 1, 32, colour.data());
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  return icon;
}

// '#' black, '.' white, ' ' transparent; rows from the top, the fingertip at (12, 9).
// clang-format off
constexpr std::array<const char*, 20> kHandRows = {
    "            ##",
    "           #..#",
    "           #..#",
    "           #..#",
    "           #..#",
    "           #..###",
    "           #..#..###",
    "           #..#..#..##",
    "       ### #..#..#..#.#",
    "       #..##........#.#",
    "       #...#..........#",
    "        #.............#",
    "        #.............#",
    "         #............#",
    "         #...........#",
    "          #..........#",
    "          #.........#",
    "           #........#",
    "           #........#",
    "           ##########",
};
// clang-format on
constexpr int kHandTop = 9;
constexpr int kHandHotX = 12;
constexpr int kHandHotY = 9;

// A message box is a dialog of the system's dialog class, run by this thread. (A function of
// the system's calling convention, which a lambda is not on 32-bit Windows.)
BOOL CALLBACK EndBox(HWND hwnd, LPARAM) {
  char name[16] = {};
  if (GetClassNameA(hwnd, name, sizeof name) > 0 && std::string_view(name) == "#32770") {
    EndDialog(hwnd, IDOK);
  }
  return TRUE;
}

}  // namespace

std::int32_t HandleValue(const void* handle) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(handle));
}

HICON MakeIcon(const IconImage& image, int size) {
  return size <= 16 ? IconFromBitmap(image.small, 16) : IconFromBitmap(image.large, 32);
}

HICON MakeScaledIcon(const IconImage& image, int pixels) {
  return IconFromBitmap(image.large, std::max(pixels, 1));
}

HCURSOR MakeHandCursor() {
  constexpr int kSize = 32;
  constexpr int kStride = kSize / 8;
  std::array<std::uint8_t, kStride * kSize> andPlane;
  std::array<std::uint8_t, kStride * kSize> xorPlane{};
  andPlane.fill(0xFF);
  for (int row = 0; row < static_cast<int>(kHandRows.size()); ++row) {
    const std::string line = kHandRows[static_cast<std::size_t>(row)];
    for (int x = 0; x < static_cast<int>(line.size()); ++x) {
      const char c = line[static_cast<std::size_t>(x)];
      if (c == ' ') continue;
      const auto at = static_cast<std::size_t>((row + kHandTop) * kStride + x / 8);
      const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
      andPlane[at] = static_cast<std::uint8_t>(andPlane[at] & ~bit);
      if (c == '.') xorPlane[at] |= bit;
    }
  }
  return CreateCursor(GetModuleHandleA(nullptr), kHandHotX, kHandHotY, kSize, kSize,
                      andPlane.data(), xorPlane.data());
}

int ScreenDpiX() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int ScreenDpiY() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int TwipsToPixels(std::int32_t twips, int dpi) {
  return MulDiv(twips, dpi, 1440);
}

void RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON bigIcon,
                         HICON smallIcon, HBRUSH background) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = bigIcon;
  windowClass.hIconSm = smallIcon;
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  RegisterClassExA(&windowClass);
}

void* WindowObject(HWND hwnd, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<void*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// The hidden main window.

Win32MainWindow::Win32MainWindow(HINSTANCE instance, const IconImage& icon, MainWindowEvents events)
    : events_(std::move(events)) {
  bigIcon_ = MakeIcon(icon, 32);
  smallIcon_ = MakeIcon(icon, 16);
  RegisterWindowClass(instance, kClassName, WindowProc, bigIcon_, smallIcon_);
  // A tool window has no taskbar button; WS_MINIMIZE without WS_VISIBLE keeps it minimised
  // and hidden. Fixed single border, no maximise box.
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  hwnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "Lumeroth",
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MINIMIZE,
                          CW_USEDEFAULT, CW_USEDEFAULT, 240, 120, nullptr, nullptr, instance, this);
  // An elevated copy hears Explorer's broadcast only when it lets it through.
  using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  if (const auto filter = reinterpret_cast<Filter>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA("user32.dll"), "ChangeWindowMessageFilterEx")))) {
    filter(hwnd_, taskbarCreated_, 1 /* MSGFLT_ALLOW */, nullptr);
  }
  // The timer counts from the moment the window exists, before start-up has run.
  SetTimer(hwnd_, kTimerId, static_cast<UINT>(kInitialTimerInterval), nullptr);
}

Win32MainWindow::~Win32MainWindow() {
  if (hwnd_) {
    KillTimer(hwnd_, kTimerId);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (bigIcon_) ::DestroyIcon(bigIcon_);
  if (smallIcon_) ::DestroyIcon(smallIcon_);
}

void Win32MainWindow::SetWindowStateNormal() {
  // Out of the minimised state without ShowWindow, which would make the window visible.
  const LONG_PTR style = GetWindowLongPtrA(hwnd_, GWL_STYLE);
  if (style & WS_MINIMIZE) SetWindowLongPtrA(hwnd_, GWL_STYLE, style & ~LONG_PTR{WS_MINIMIZE});
}

void Win32MainWindow::SetForegroundWindow() {
  ::SetForegroundWindow(hwnd_);
}

void Win32MainWindow::Destroy() {
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  hwnd_ = nullptr;
  KillTimer(hwnd, kTimerId);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
  PostQuitMessage(0);
}

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  auto* self = static_cast<Win32MainWindow*>(WindowObject(hwnd, message, lParam));
  if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  return self->OnMessage(hwnd, message, wParam, lParam);
}

LRESULT Win32MainWindow::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kTimerId && events_.tick) events_.tick();
      return 0;
    case WM_MOUSEMOVE:
      // The notification area's callback: the icon's mouse event in the low word, which the
      // shell reads as the x of a mouse move.
      if (events_.trayCallback) events_.trayCallback(LOWORD(lParam));
      return 0;
    case WM_CLOSE:
      if (events_.close) events_.close();
      return 0;
    case WM_POWERBROADCAST:
      // A wake-up by the user is reported twice, as the automatic resume and then as the
      // user's; the shell acts on the first after a sleep only.
      if (wParam == PBT_APMSUSPEND && events_.sleeping) events_.sleeping();
      if ((wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) && events_.woken) {
        events_.woken();
      }
      return TRUE;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The session ends right after this returns: switch the module off now.
      if (wParam && !sessionEnded_) {
        sessionEnded_ = true;
        if (events_.sessionEnding) events_.sessionEnding();
        if (events_.close) events_.close();
      }
      return 0;
    default:
      // Explorer started again (after a crash or a restart) with an empty notification area.
      if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        if (events_.taskbarCreated) events_.taskbarCreated();
        return 0;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// The timer, message boxes, menu and icons.

void Win32Timer::SetInterval(std::int32_t milliseconds) {
  interval_ = milliseconds;
  // The same id again replaces the period, counted from now.
  if (!window_.Destroyed()) {
    SetTimer(window_.Handle(), Win32MainWindow::kTimerId, static_cast<UINT>(milliseconds), nullptr);
  }
}

UINT Win32MessageBoxes::Flags(MessageButtons, MessageIcon icon) {
  UINT flags = MB_OK | MB_APPLMODAL | MB_SETFOREGROUND;
  switch (icon) {
    case MessageIcon::kError:
      flags |= MB_ICONERROR;
      break;
    case MessageIcon::kExclamation:
      flags |= MB_ICONEXCLAMATION;
      break;
    case MessageIcon::kInformation:
      flags |= MB_ICONINFORMATION;
      break;
    case MessageIcon::kNone:
      break;
  }
  return flags;
}

Win32MessageBoxes::~Win32MessageBoxes() {
  CloseLog();
}

void Win32MessageBoxes::CloseLog() {
  log_.reset();  // its repeats written first
  if (logFile_ != nullptr) std::fclose(logFile_);
  logFile_ = nullptr;
}

void Win32MessageBoxes::Show(std::string_view text, std::string_view title, MessageButtons buttons,
                             MessageIcon icon) {
  if (unattended_) {
    if (!log_ && !logFailed_) {
      // The log's own folder (Lumeroth in the local application data) is made when needed.
      const std::wstring path = windows_platform::Utf16(logPath_);
      const std::size_t folder = path.find_last_of(L"\\/");
      if (folder != std::wstring::npos) CreateDirectoryW(path.substr(0, folder).c_str(), nullptr);
      logFile_ = _wfopen(path.c_str(), L"ab");
      logFailed_ = logFile_ == nullptr;
      if (logFile_ != nullptr) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        std::fprintf(logFile_, "%04u-%02u-%02u %02u:%02u:%02u lumeroth: the program is ending\n",
                     now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        log_ = std::make_unique<BoxLog>(logFile_);
      }
    }
    if (log_) {
      std::string line(1, '[');
      line.append(title).append("] ").append(text);
      std::replace_if(
          line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
      log_->Write(line);
      std::fflush(logFile_);
    }
    return;
  }
  // Owned by the active window of this thread (an open dialog), so that one waits for it, or
  // else by the hidden main window.
  HWND owner = GetActiveWindow();
  if (owner == nullptr && !owner_.Destroyed()) owner = owner_.Handle();
  ++open_;
  MessageBoxW(owner, windows_platform::Utf16(text).c_str(), windows_platform::Utf16(title).c_str(),
              Flags(buttons, icon));
  --open_;
}

void Win32MessageBoxes::EndOpen() {
  unattended_ = true;
  if (open_ == 0) return;
  EnumThreadWindows(GetCurrentThreadId(), EndBox, 0);
}

std::int32_t Win32PopupMenu::Popup(std::span<const MenuItem> items, std::int32_t defaultId) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItem& item : items) {
    if (item.separator) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, static_cast<UINT>(MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED)),
                  static_cast<UINT_PTR>(item.id), item.caption.c_str());
    }
  }
  SetMenuDefaultItem(menu, static_cast<UINT>(defaultId), FALSE);
  POINT at{};
  GetCursorPos(&at);
  HWND owner = window_.Handle();
  ::SetForegroundWindow(owner);
  const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x,
                                     at.y, 0, owner, nullptr);
  PostMessageA(owner, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return static_cast<std::int32_t>(chosen);
}

std::int32_t Win32IconHandles::CreateIcon(const IconImage& image) {
  return HandleValue(MakeIcon(image, GetSystemMetrics(SM_CXSMICON)));
}

void Win32IconHandles::DestroyIcon(std::int32_t handle) {
  ::DestroyIcon(FromHandleValue<HICON>(handle));
}

}  // namespace lumeroth::win32
