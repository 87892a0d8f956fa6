// The hidden main window as the program sees it: a handle the notification area calls back,
// the screen's resolution its mouse coordinates depend on, and the few things done to it.
#pragma once

#include <cstdint>

namespace lumeroth {

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // The 32-bit handle that identifies the window in the notification record.
  virtual std::int32_t hWnd() const = 0;
  // The screen's horizontal logical dots per inch (96 on most screens).
  virtual std::int32_t LogicalDpiX() const = 0;
  // Restores the window from minimised without showing it.
  virtual void SetWindowStateNormal() = 0;
  // Brings the window (so the program) to the foreground, as a tray menu needs to be dismissed
  // properly. The result is not looked at.
  virtual void SetForegroundWindow() = 0;
  // Destroys the window and its timer; the program ends once nothing else is loaded.
  virtual void Destroy() = 0;
  // The program is closing while a message box or the popup menu is open: ends them (each
  // returns as if dismissed), and from now on a message box is reported without waiting for
  // an answer, since nobody may be there to give it.
  virtual void EndModalLoops() = 0;
};

}  // namespace lumeroth
