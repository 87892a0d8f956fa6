// The terminal front end's toolkit: the hidden window, its timer, the notification area beside
// the picture, the popup menu, message boxes and modeless dialogs drawn as text, and the
// virtual display's picture in half blocks or braille cells, whichever fits. It only renders
// and forwards events.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontends/console/console_canvas.h"
#include "frontends/console/console_loop.h"
#include "frontends/console/console_terminal.h"
#include "platform/box_log.h"
#include "platform/dialog_toolkit.h"
#include "platform/icon_handles.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/notify_icon.h"
#include "platform/popup_menu.h"
#include "platform/timer.h"

namespace lumeroth {
class VirtualDisplay;
}

namespace lumeroth::console {

class ConsoleDialog;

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

class ConsoleTimer : public Timer {
 public:
  explicit ConsoleTimer(ConsoleLoop& loop);
  void SetInterval(std::int32_t milliseconds) override;
  std::int32_t Interval() const override { return interval_; }
  std::int32_t MaximumInterval() const override { return 0x7FFFFFFF; }

 private:
  ConsoleLoop& loop_;
  std::int32_t interval_ = kInitialTimerInterval;
};

class ConsoleMainWindow : public MainWindow {
 public:
  explicit ConsoleMainWindow(ConsoleLoop& loop) : loop_(loop) {}
  std::int32_t hWnd() const override { return 1; }
  std::int32_t LogicalDpiX() const override { return 96; }
  void SetWindowStateNormal() override {}
  void SetForegroundWindow() override {}
  void Destroy() override { loop_.Stop(); }

 private:
  ConsoleLoop& loop_;
};

class ConsoleIconHandles : public IconHandles {
 public:
  std::int32_t CreateIcon(const IconImage& image) override;
  void DestroyIcon(std::int32_t handle) override { icons_.erase(handle); }
  const IconImage* Find(std::int32_t handle) const;

 private:
  std::map<std::int32_t, IconImage> icons_;
  std::int32_t next_ = 1;
};

class ConsoleNotifyIcon : public NotifyIcon {
 public:
  ConsoleNotifyIcon(ConsoleScreen& screen, const ConsoleIconHandles& handles)
      : screen_(screen), handles_(handles) {}
  std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) override;

 private:
  ConsoleScreen& screen_;
  const ConsoleIconHandles& handles_;
  bool added_ = false;
};

// Message boxes: on a terminal, a box over the picture until OK; without one, a line in the
// box log on standard error (the journal, for a service).
class ConsoleMessageBoxes : public MessageBoxes {
 public:
  ConsoleMessageBoxes(ConsoleLoop& loop, ConsoleScreen& screen) : loop_(loop), screen_(screen) {}
  void Show(std::string_view text, std::string_view title, MessageButtons buttons,
            MessageIcon icon) override;

  BoxLog log;

 private:
  ConsoleLoop& loop_;
  ConsoleScreen& screen_;
};

class ConsolePopupMenu : public PopupMenu {
 public:
  ConsolePopupMenu(ConsoleLoop& loop, ConsoleScreen& screen) : loop_(loop), screen_(screen) {}
  std::int32_t Popup(std::span<const MenuItem> items, std::int32_t defaultId) override;

 private:
  ConsoleLoop& loop_;
  ConsoleScreen& screen_;
};

class ConsoleDialogToolkit : public DialogToolkit {
 public:
  explicit ConsoleDialogToolkit(ConsoleScreen& screen) : screen_(screen) {}
  std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogSpec& layout,
                                                   DialogEvents& events) override;

 private:
  ConsoleScreen& screen_;
};

// A modeless dialog as a text form: Tab and the arrow keys move the focus along the focus
// order, typed characters go to a focused text box through its key filter, Space or Enter
// clicks the focused control, Escape is the close box.
class ConsoleDialog : public DialogWindow {
 public:
  ConsoleDialog(ConsoleScreen& screen, DialogSpec layout, DialogEvents& events);
  ~ConsoleDialog() override;

  void Show() override;
  void BringToFront() override;
  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  std::int16_t CheckState(std::string_view control) const override;
  void SetCheckState(std::string_view control, std::int16_t state) override;
  void SetFocus(std::string_view control) override;

  // A key for this dialog, from the main loop while it is the active one.
  void Key(int code);
  Panel Lines() const;
  const std::string& Caption() const { return spec_.caption; }

 private:
  struct State {
    std::string text;
    std::int16_t check = 0;
  };
  bool Focusable(const ControlSpec& control) const;
  void MoveFocus(int step);
  void FocusTo(const std::string& name);

  ConsoleScreen& screen_;
  DialogSpec spec_;
  DialogEvents& events_;
  std::map<std::string, State, std::less<>> state_;
  std::string focus_;
  bool shown_ = false;
  // Turns false when the dialog is destroyed, which its own event handlers may do; a key
  // handler checks it before touching the dialog again.
  std::shared_ptr<bool> alive_;
};

}  // namespace lumeroth::console
