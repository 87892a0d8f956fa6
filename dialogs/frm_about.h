// The About dialog: the program's name and version, the hardware it drives, and a link to
// the home page. One at most; a closed dialog is built afresh the next time it opens.
#pragma once

#include <string>
#include <string_view>

#include "dialogs/modeless_dialog.h"
#include "platform/environment.h"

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

class frmAbout : public ModelessDialog {
 public:
  frmAbout(Environment& environment, ShellOpen& shell, DialogToolkit& toolkit, MessageBoxes& boxes,
           Forms& forms);
  ~frmAbout() override;

  // The window and its controls, for the toolkit to lay out.
  static DialogSpec Layout(const IconImage& windowIcon, const IconImage& programIcon);

 private:
  DialogSpec BuildLayout() const override;
  void Form_Load() override;
  void Click(std::string_view name) override;
  void CloseBox() override;

  Environment& environment_;
  ShellOpen& shell_;
  IconImage windowIcon_;
  IconImage programIcon_;
};

}  // namespace lumeroth
