// The terminal front end's screen: the virtual display's picture in half blocks or braille
// cells, whichever fits, the notification area beside it, and whatever is open on top.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "frontends/console/console_canvas.h"
#include "frontends/console/console_loop.h"
#include "frontends/console/console_terminal.h"
#include "platform/icon_handles.h"

namespace lumeroth {
class VirtualDisplay;
}

namespace lumeroth::console {

class ConsoleDialog;

// The styles the panels are drawn in.
inline constexpr Style kPlain{};
inline constexpr Style kBoldStyle{colour::kDefault, colour::kDefault, attr::kBold};
inline constexpr Style kInverseStyle{colour::kDefault, colour::kDefault, attr::kInverse};
inline constexpr Style kDimStyle{colour::kDefault, colour::kDefault, attr::kDim};
inline constexpr Style kLinkStyle{12, colour::kDefault, attr::kUnderline};

// Something drawn on top of the monitor: a menu, a message box or a dialog, as lines; `focus`
// is the line to keep in view when not all of them fit, `keys` the keys it takes.
struct Panel {
  std::vector<StyledLine> lines;
  int focus = 0;
  std::string keys;
};

// Composes the whole terminal: the module's picture, the tray (icon, tip, the module's
// state), and whatever is open on top, fitted to the terminal's size; draws it on the surface
// when there is one.
class ConsoleScreen {
 public:
  // `surface` nullptr: nothing is ever drawn (no terminal, or tests).
  ConsoleScreen(ConsoleLoop& loop, const VirtualDisplay* display, Surface* surface);

  // Asks for a redraw; the loop draws at most every kRedrawSpacing.
  void Render();
  // Draws now.
  void Redraw();
  bool Terminal() const { return surface_ != nullptr; }

  // The whole screen for a terminal of that size.
  Canvas Compose(int columns, int rows, bool unicode = true) const;

  static constexpr std::chrono::milliseconds kRedrawSpacing{33};

  // The tray icon as the notification area holds it.
  bool trayShown = false;
  std::string trayTip;
  const IconImage* trayImage = nullptr;

  // What is open on top, innermost last.
  std::vector<std::function<Panel()>> overlays;
  std::vector<ConsoleDialog*> dialogs;  // open dialogs, the active one last

  static constexpr char kTrayKeys[] = "m: tray menu   a: About (double-click)   q: close";

 private:
  ConsoleLoop& loop_;
  const VirtualDisplay* display_;
  Surface* surface_;
};

// An icon in half blocks with its colours: the upper half the top pixel, the lower the
// bottom one. `step` 2 draws every other pixel, at a quarter of the size.
std::vector<StyledLine> DrawIcon(const IconBitmap<16>& icon, int step, bool unicode);

}  // namespace lumeroth::console
