// The virtual display in a window: the module's 128x64 dots drawn as a vacuum fluorescent
// display shows them, scaled to the window, lit dots dimmed with the module's brightness and
// all dark while the module is switched off.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/icon_handles.h"

namespace lumeroth {
class VirtualDisplay;
}

namespace lumeroth::win32 {

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kGlassColour = 0x0B100F;
inline constexpr std::uint32_t kUnlitColour = 0x17231F;
inline constexpr std::uint32_t kLitColour = 0x48F5D0;
inline constexpr int kDefaultScale = 4;

// The colour of a dot: lit dots scale from unlit towards the full colour with the level
// (0..15); nothing is lit while the module is off.
std::uint32_t DotColour(bool lit, bool on, int brightness);

class VirtualDisplayWindow {
 public:
  // `onClose` runs when the user closes the window.
  VirtualDisplayWindow(HINSTANCE instance, const VirtualDisplay& display, const IconImage& icon,
                       std::function<void()> onClose);
  ~VirtualDisplayWindow();
  VirtualDisplayWindow(const VirtualDisplayWindow&) = delete;
  VirtualDisplayWindow& operator=(const VirtualDisplayWindow&) = delete;

  void Show();
  // Redraws when what the module shows has changed since the last call.
  void Refresh();
  HWND Handle() const { return hwnd_; }
  // The dots per module dot at the window's present size.
  int Scale() const;

  static constexpr char kClassName[] = "LumerothVirtualDisplay";
  static constexpr char kCaption[] = "Lumeroth virtual display";
  static constexpr char kCaptionOff[] = "Lumeroth virtual display (off)";

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();

  const VirtualDisplay& display_;
  std::function<void()> onClose_;
  HWND hwnd_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  std::size_t drawnWrites_ = static_cast<std::size_t>(-1);
  bool drawnOn_ = false;  // the module starts switched off, as the caption says
  std::vector<std::uint32_t> pixels_;
};

}  // namespace lumeroth::win32
