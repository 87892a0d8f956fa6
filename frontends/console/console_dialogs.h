// The terminal front end's modeless dialogs, drawn as text forms over the picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "frontends/console/console_screen.h"
#include "platform/dialog_toolkit.h"

namespace lumeroth::console {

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
