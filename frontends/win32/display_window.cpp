/*
 * Shows a virtual display in a resizable window, magnified by a whole number. Refresh compares the
 * display's port-write count with the one it last saw and, if it differs, invalidates the window.
 * The WM_PAINT that follows has Paint read the picture, power state and brightness afresh, build a
 * 32-bit image and copy it to the centre of the client area. WindowProc reaches its object through
 * WindowObject, so the object has to outlive that link or cut it, which the destructor does.
 */
#include "frontends/win32/display_window.h"

#include <algorithm>

#include "frontends/win32/win32_toolkit.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::win32 {
namespace {

constexpr int kMarginDots = 2;  // dark glass around the dots, in module dots
constexpr int kColumns = PixelBuffer::kWidth + 2 * kMarginDots;
constexpr int kRows = PixelBuffer::kHeight + 2 * kMarginDots;

// Blends each 8-bit channel separately, in signed arithmetic because a channel may fall. With part
// 8 of 16, red going from 0x17 (23) to 0x48 (72) gives 23 + 49 * 8 / 16 = 47.
std::uint32_t Mix(std::uint32_t from, std::uint32_t to, int part, int whole) {
  std::uint32_t mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    mixed |= static_cast<std::uint32_t>(a + (b - a) * part / whole) << shift;
  }
  return mixed;
}

}  // namespace

std::uint32_t DotColour(bool lit, bool on, int brightness) {
  if (!lit || !on) return kUnlitColour;
  // The added 1 keeps level 0 a sixteenth of the way above an unlit dot, and level 15 gives 16/16,
  // exactly kLitColour.
  return Mix(kUnlitColour, kLitColour, std::clamp(brightness, 0, 15) + 1, 16);
}

VirtualDisplayWindow::VirtualDisplayWindow(HINSTANCE instance, const VirtualDisplay& display,
                                           const IconImage& icon, std::function<void()> onClose)
    : display_(display), onClose_(std::move(onClose)) {
  bigIcon_ = MakeIcon(icon, 32);
  smallIcon_ = MakeIcon(icon, 16);
  RegisterWindowClass(instance, kClassName, WindowProc, bigIcon_, smallIcon_);
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, kColumns * kDefaultScale, kRows * kDefaultScale};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  hwnd_ = CreateWindowExA(0, kClassName, kCaptionOff, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                          instance, this);
}

VirtualDisplayWindow::~VirtualDisplayWindow() {
  if (hwnd_) {
    // Cleared first, so messages sent during DestroyWindow do not find this object through the
    // window.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

void VirtualDisplayWindow::Show() {
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd_);
}

void VirtualDisplayWindow::Refresh() {
  if (!hwnd_) return;
  // drawnWrites_ starts at the largest size_t, so the first call gets past this check even with no
  // writes yet.
  if (display_.PortWrites() == drawnWrites_) return;
  drawnWrites_ = display_.PortWrites();
  if (display_.On() != drawnOn_) {
    drawnOn_ = display_.On();
    SetWindowTextA(hwnd_, drawnOn_ ? kCaption : kCaptionOff);
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

int VirtualDisplayWindow::Scale() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  // The tighter direction decides: with 132 by 68 cells, a 700 by 300 client gives min(5, 4) = 4.
  // The floor of 1 keeps the image from being empty when the window is tiny or minimised.
  return std::max(1, std::min(static_cast<int>(client.right) / kColumns,
                              static_cast<int>(client.bottom) / kRows));
}

void VirtualDisplayWindow::Paint() {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd_, &paint);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int scale = Scale();
  const int width = kColumns * scale;
  const int height = kRows * scale;
  // Dots keep a one-pixel gap once they are big enough to show it, as the glass does.
  const int dot = scale >= 3 ? scale - 1 : scale;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kGlassColour);
  const PixelBuffer& picture = display_.Picture();
  const bool on = display_.On();
  const int brightness = display_.Brightness();
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      const std::uint32_t colour = DotColour(picture.Get(x, y), on, brightness);
      const int left = (x + kMarginDots) * scale;
      const int top = (y + kMarginDots) * scale;
      for (int row = top; row < top + dot; ++row) {
        // At scale 4, module dot (0, 0) starts at pixel (8, 8) and fills 3 by 3, leaving the glass
        // colour as the gap.
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(row) * width + left, dot, colour);
      }
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Centred; the rest of the client area is the same glass.
  const int left = (client.right - width) / 2;
  // Both offsets go negative when the client is smaller than the image at scale 1, which crops it
  // on both sides.
  const int top = (client.bottom - height) / 2;
  // RGB puts red in the low byte, unlike the 0xRRGGBB constants that the image's pixels use
  // directly, so the channels are taken apart here.
  HBRUSH glass = CreateSolidBrush(
      RGB((kGlassColour >> 16) & 0xFF, (kGlassColour >> 8) & 0xFF, kGlassColour & 0xFF));
  FillRect(hdc, &client, glass);
  DeleteObject(glass);
  SetDIBitsToDevice(hdc, left, top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), pixels_.data(), &info, DIB_RGB_COLORS);
  EndPaint(hwnd_, &paint);
}

LRESULT CALLBACK VirtualDisplayWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  auto* self = static_cast<VirtualDisplayWindow*>(WindowObject(hwnd, message, lParam));
  if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      self->Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole, without flicker
    case WM_SIZE:
      // A new size can change both the scale and the centring, so the whole client area is
      // redrawn, not just the uncovered strip.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_CLOSE:
      if (self->onClose_) self->onClose_();
      // Not passed to DefWindowProcA, which would destroy the window; the callback decides what
      // closing means.
      return 0;
    case WM_NCDESTROY:
      // From here Refresh does nothing and the destructor does not destroy the window a second
      // time.
      self->hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace lumeroth::win32
