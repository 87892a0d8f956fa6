// The About dialog: the program's name and version, the hardware it drives, and a link to
// the home page. One at most; a closed dialog is built afresh the next time it opens.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dialog_toolkit.h"
#include "platform/environment.h"
#include "shell/forms.h"

namespace lumeroth {

class Environment;
class MessageBoxes;
class ShellOpen;

namespace about_control {
inline constexpr char kPicture[] = "Picture1";
inline constexpr char kTitle[] = "lblTitle";
inline constexpr char kVersion[] = "lblVersion";
inline constexpr char kHardware[] = "lblHardware";
inline constexpr char kURL[] = "lblURL";
inline constexpr char kOk[] = "cmdOk";
}  // namespace about_control

inline constexpr char kHomePage[] = "https://github.com/lumeroth/lumeroth";

// "Version " major "." minor "." revision.
std::string VersionText(const ProgramVersion& version);

class frmAbout : public Form, private DialogEvents {
 public:
  frmAbout(Environment& environment, ShellOpen& shell, DialogToolkit& toolkit, MessageBoxes& boxes,
           Forms& forms);
  ~frmAbout() override;
  frmAbout(const frmAbout&) = delete;
  frmAbout& operator=(const frmAbout&) = delete;

  // The window and its controls, for the toolkit to lay out.
  static DialogSpec Layout(const IconImage& windowIcon, const IconImage& programIcon);

  // Opens the dialog modeless, or brings the open one to the front.
  void Show();
  bool Loaded() const { return window_ != nullptr; }
  void Unload() override;

 private:
  void Activated() override;
  void KeyPress(std::string_view, std::int16_t&) override {}
  void LostFocus(std::string_view) override {}
  void Click(std::string_view name) override;
  void CloseBox() override;

  void Form_Load();

  Environment& environment_;
  ShellOpen& shell_;
  DialogToolkit& toolkit_;
  MessageBoxes& boxes_;
  Forms& forms_;
  IconImage windowIcon_;
  IconImage programIcon_;
  std::unique_ptr<DialogWindow> window_;
};

}  // namespace lumeroth
