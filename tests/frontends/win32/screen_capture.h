// Pictures of what the X server shows, for the screenshots the tests leave in the build
// folder, and the colour of one pixel of a window for the tests that look at what is drawn.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumeroth::win32::test {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows from the top
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The part of the screen inside `area` (screen coordinates).
Capture CaptureScreen(const RECT& area);
// A window with its frame, as the screen shows it.
Capture CaptureWindow(HWND window);
// The window's client area.
Capture CaptureClient(HWND window);

// Writes the picture as an RGB PNG; false when it cannot.
bool SavePng(const Capture& picture, const std::string& path);

}  // namespace lumeroth::win32::test
