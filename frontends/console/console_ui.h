// The terminal front end's toolkit: the hidden window, its timer, the notification area as a
// status line, the popup menu, message boxes and modeless dialogs drawn as text, and the
// virtual display's picture drawn with half blocks. It only renders and forwards events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontends/console/console_loop.h"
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

// Draws the whole terminal: the module's picture, the tray line, and whatever is open on top.
class ConsoleScreen {
 public:
  // `draw` false: nothing is drawn even on a terminal (tests, scripted runs).
  explicit ConsoleScreen(const VirtualDisplay* display, bool draw = true);

  // Redraws when standard output is a terminal; otherwise only boxes are written, as lines.
  void Render();
  bool Terminal() const { return terminal_; }

  // The tray icon as the notification area holds it.
  bool trayShown = false;
  std::string trayTip;
  const IconImage* trayImage = nullptr;

  // What is open on top, innermost last; each draws itself as lines.
  std::vector<std::function<std::vector<std::string>()>> overlays;
  std::vector<ConsoleDialog*> dialogs;  // open dialogs, the active one last

  std::string hint = "m: tray menu   a: About (double-click)   q: close";

 private:
  const VirtualDisplay* display_;
  bool terminal_ = false;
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

class ConsoleMessageBoxes : public MessageBoxes {
 public:
  ConsoleMessageBoxes(ConsoleLoop& loop, ConsoleScreen& screen) : loop_(loop), screen_(screen) {}
  void Show(std::string_view text, std::string_view title, MessageButtons buttons,
            MessageIcon icon) override;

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
  std::vector<std::string> Lines() const;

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
