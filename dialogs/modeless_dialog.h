// What both dialogs share: at most one window, built afresh from the layout every time the
// dialog opens after having been closed; a place in the program's collection of loaded
// windows while it is open; and the focus put on its OK button whenever it is activated.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app_support/forms.h"
#include "platform/dialog_toolkit.h"

namespace lumeroth {

class MessageBoxes;

class ModelessDialog : public Form, protected DialogEvents {
 public:
  ModelessDialog(const ModelessDialog&) = delete;
  ModelessDialog& operator=(const ModelessDialog&) = delete;

  // Opens the dialog modeless, or brings the open one to the front.
  void Show();
  bool Loaded() const { return window_ != nullptr; }
  // Closes it; nothing is asked and nothing is kept.
  void Unload() override;

 protected:
  ModelessDialog(DialogToolkit& toolkit, MessageBoxes& boxes, Forms& forms,
                 std::string_view okButton);
  ~ModelessDialog() override;

  // The window and its controls, as the dialog is built each time it opens.
  virtual DialogSpec BuildLayout() const = 0;
  // Fills the freshly built controls, before the dialog is shown.
  virtual void Form_Load() = 0;

  // The open window, or nullptr once the dialog is closed (which a message box it shows may
  // let happen).
  DialogWindow* Window() const { return window_.get(); }
  MessageBoxes& Boxes() const { return boxes_; }

  void Activated() override;
  void KeyPress(std::string_view, std::int16_t&) override {}
  void LostFocus(std::string_view) override {}

 private:
  DialogToolkit& toolkit_;
  MessageBoxes& boxes_;
  Forms& forms_;
  std::string okButton_;
  std::unique_ptr<DialogWindow> window_;
};

}  // namespace lumeroth
