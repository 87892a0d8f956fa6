// Headless stand-ins for the window toolkit and the program environment: a timer, the
// notification area, a popup menu, dialogs a test can type into and click, icon handles,
// the instance check, the environment, the shell and the hidden main window. Each records
// what was asked of it, and all can write into one shared CallLog so a test can read the
// order of calls across them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_toolkit.h"
#include "platform/environment.h"
#include "platform/icon_handles.h"
#include "platform/instance.h"
#include "platform/main_window.h"
#include "platform/notify_icon.h"
#include "platform/popup_menu.h"
#include "platform/shell_open.h"
#include "platform/timer.h"

namespace lumeroth::fake {

struct CallLog {
  std::vector<std::string> entries;
  void Add(std::string entry) { entries.push_back(std::move(entry)); }
};

// Logs to `log` when there is one.
class Logged {
 public:
  explicit Logged(CallLog* log) : log_(log) {}
  void SetLog(CallLog* log) { log_ = log; }

 protected:
  CallLog* LogPointer() const { return log_; }
  void Log(std::string entry) const {
    if (log_) log_->Add(std::move(entry));
  }

 private:
  CallLog* log_;
};

class FakeTimer : public Timer, public Logged {
 public:
  explicit FakeTimer(CallLog* log = nullptr, std::int32_t maximum = 0x7FFFFFFF)
      : Logged(log), maximum_(maximum) {}
  void SetInterval(std::int32_t milliseconds) override;
  std::int32_t Interval() const override { return interval_; }
  std::int32_t MaximumInterval() const override { return maximum_; }

  std::vector<std::int32_t> intervalsSet;
  // Intervals outside 1..MaximumInterval() that were asked for (a real timer would stop).
  std::vector<std::int32_t> invalidIntervals;

 private:
  std::int32_t maximum_;
  std::int32_t interval_ = kInitialTimerInterval;
};

struct NotifyCall {
  std::uint32_t message;
  NotifyRecord record;
};

class RecordingNotifyIcon : public NotifyIcon, public Logged {
 public:
  explicit RecordingNotifyIcon(CallLog* log = nullptr) : Logged(log) {}
  std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) override;

  std::vector<NotifyCall> calls;
  std::int32_t result = 1;
};

struct PopupShown {
  std::vector<MenuItem> items;
  std::int32_t defaultId;
};

class FakePopupMenu : public PopupMenu, public Logged {
 public:
  explicit FakePopupMenu(CallLog* log = nullptr) : Logged(log) {}
  std::int32_t Popup(std::span<const MenuItem> items, std::int32_t defaultId) override;

  std::vector<PopupShown> popups;
  // The item the user picks, 0 to dismiss the menu. Runs while the menu is "open".
  std::function<std::int32_t(const PopupShown&)> choose;
};

class FakeDialogWindow;

// One dialog the program built, as the user sees and handles it. It outlives its window so a
// test can still look at it after the program closed it.
class FakeDialog {
 public:
  FakeDialog(const DialogSpec& layout, DialogEvents& events, CallLog* log);

  const DialogSpec layout;
  bool open = true;    // until the program destroys its window
  bool shown = false;  // Show was called
  int broughtToFront = 0;
  std::string focus;  // the control that has the focus
  std::map<std::string, std::string, std::less<>> texts;
  std::map<std::string, std::int16_t, std::less<>> checks;

  const std::string& Text(std::string_view control) const;
  std::int16_t Check(std::string_view control) const;
  const ControlSpec* Control(std::string_view control) const;

  // What the user does. Each does nothing once the dialog is closed.
  // Types each character into the text box, through the key filter; '\b' is backspace.
  void Type(std::string_view control, std::string_view characters);
  // What the key filter makes of one key code as a toolkit passes it (any 16-bit code, not
  // only a character); the text box is left as it is.
  std::int16_t Filter(std::string_view control, std::int16_t keyAscii);
  // Selects all of the text box and pastes `text` over it; the key filter is not involved.
  void Paste(std::string_view control, std::string_view text);
  // Moves the focus there: the control that had it loses it first.
  void Focus(std::string_view control);
  // Clicks a button, link or check box: it takes the focus (when it can), then the click.
  void Click(std::string_view control);
  // Clicks a check box, which flips its state first.
  void Toggle(std::string_view control);
  void PressCloseBox();
  void Activate();

 private:
  friend class FakeDialogWindow;
  void MoveFocus(std::string_view control);

  DialogEvents* events_;
  CallLog* log_;
};

class FakeDialogToolkit : public DialogToolkit, public Logged {
 public:
  explicit FakeDialogToolkit(CallLog* log = nullptr) : Logged(log) {}
  std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogSpec& layout,
                                                   DialogEvents& events) override;

  // Every dialog ever built, oldest first.
  std::vector<std::unique_ptr<FakeDialog>> dialogs;
  // The open dialog with that caption, or nullptr.
  FakeDialog* Open(std::string_view caption) const;
  int OpenCount(std::string_view caption) const;
};

class FakeIconHandles : public IconHandles, public Logged {
 public:
  explicit FakeIconHandles(CallLog* log = nullptr) : Logged(log) {}
  std::int32_t CreateIcon(const IconImage& image) override;
  void DestroyIcon(std::int32_t handle) override;

  // Live icons by handle.
  std::map<std::int32_t, IconImage> icons;
  std::int32_t nextHandle = 1001;
  std::vector<std::int32_t> destroyed;
};

class FakeInstanceCheck : public InstanceCheck, public Logged {
 public:
  explicit FakeInstanceCheck(bool previous = false, CallLog* log = nullptr)
      : Logged(log), previous_(previous) {}
  bool PrevInstance() override;

 private:
  bool previous_;
};

class FakeEnvironment : public Environment, public Logged {
 public:
  FakeEnvironment(std::string appPath, ProgramVersion version, CallLog* log = nullptr,
                  char separator = '/')
      : Logged(log), appPath_(std::move(appPath)), version_(version), separator_(separator) {}
  std::string AppPath() const override;
  char PathSeparator() const override { return separator_; }
  ProgramVersion Version() const override { return version_; }

 private:
  std::string appPath_;
  ProgramVersion version_;
  char separator_;
};

class RecordingShellOpen : public ShellOpen, public Logged {
 public:
  explicit RecordingShellOpen(CallLog* log = nullptr) : Logged(log) {}
  bool OpenDocument(std::string_view address) override;

  std::vector<std::string> opened;
  bool result = true;
};

class FakeMainWindow : public MainWindow, public Logged {
 public:
  explicit FakeMainWindow(CallLog* log = nullptr, std::int32_t handle = 0x00010203,
                          std::int32_t dpi = 96)
      : Logged(log), handle_(handle), dpi_(dpi) {}
  std::int32_t hWnd() const override { return handle_; }
  std::int32_t LogicalDpiX() const override { return dpi_; }
  void SetWindowStateNormal() override;
  void SetForegroundWindow() override;
  void Destroy() override;
  void EndModalLoops() override;

  bool destroyed = false;
  // Called by EndModalLoops: a test ends the box or menu it holds open.
  std::function<void()> onEndModalLoops;
  int foregrounds = 0;
  int normalStates = 0;

 private:
  std::int32_t handle_;
  std::int32_t dpi_;
};

}  // namespace lumeroth::fake
