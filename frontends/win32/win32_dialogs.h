// Modeless dialogs built at run time from the program's layout: a top-level window with a
// fixed single border, child controls placed from twips at the screen's resolution, the
// program's fonts, colours and cursor. The message loop hands keyboard messages to
// PreTranslate, which moves the focus along the layout's focus order and otherwise lets
// IsDialogMessage do the dialog keys.
#pragma once

#include <windows.h>

#include <memory>
#include <set>

#include "platform/dialog_toolkit.h"
#include "platform/windows/system_library.h"

namespace lumeroth::win32 {

class Win32DialogToolkit : public DialogToolkit {
 public:
  explicit Win32DialogToolkit(HINSTANCE instance);
  ~Win32DialogToolkit() override;
  Win32DialogToolkit(const Win32DialogToolkit&) = delete;
  Win32DialogToolkit& operator=(const Win32DialogToolkit&) = delete;

  std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogSpec& layout,
                                                   DialogEvents& events) override;

  // True when `message` was a dialog key of one of the open dialogs and has been handled;
  // the loop then neither translates nor dispatches it.
  bool PreTranslate(MSG& message) const;

  // The open dialogs' windows, for the loop and for tests.
  const std::set<HWND>& OpenDialogs() const { return open_; }
  // The window of a control of an open dialog, by the name the layout gives it.
  static HWND Control(HWND dialog, std::string_view name);

  static constexpr char kClassName[] = "LumerothDialog";
  // The leave-focus event reaches the program once the focus has moved.
  static constexpr UINT kLostFocusMessage = WM_APP + 1;

  // A dialog's window is going away.
  void Forget(HWND dialog) {
    open_.erase(dialog);
    if (lastActive_ == dialog) lastActive_ = nullptr;
  }

 private:
  HINSTANCE instance_;
  windows_platform::SystemLibrary commonControls_;
  HCURSOR hand_ = nullptr;
  std::set<HWND> open_;
  HWND lastActive_ = nullptr;  // the dialog whose activation the program heard of last
};

}  // namespace lumeroth::win32
