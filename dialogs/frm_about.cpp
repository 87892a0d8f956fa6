/*
 * Describes the About window as data and answers its few events. BuildLayout passes the two icons
 * the dialog holds to the static Layout, which fills in a spec without opening a window; Form_Load
 * then needs the open window to put the real version in its label. Clicks and the close box go
 * through RunHandler with the dialog's message boxes, and both Ok and the close box end in Unload.
 */
#include "dialogs/frm_about.h"

#include "app_support/failure_report.h"
#include "app_support/icon_images.h"
#include "platform/shell_open.h"

namespace lumeroth {
namespace {

namespace control = about_control;

constexpr char kSansSerif[] = "MS Sans Serif";
constexpr std::uint32_t kLinkBlue = 0x0000FF;

ControlSpec Centred(const char* name, ControlKind kind, std::string caption, TwipsRect rect) {
  ControlSpec layout;
  layout.name = name;
  layout.kind = kind;
  layout.caption = std::move(caption);
  layout.rect = rect;
  layout.align = TextAlign::kCentre;
  return layout;
}

}  // namespace

// The parts are joined as plain decimals without padding, so 1, 2 and 3 give "Version 1.2.3".
std::string VersionText(const ProgramVersion& version) {
  return "Version " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.revision);
}

DialogSpec frmAbout::Layout(const IconImage& windowIcon, const IconImage& programIcon) {
  DialogSpec layout;
  layout.caption = "About Lumeroth";
  layout.clientWidth = 4335;
  layout.clientHeight = 2250;
  // Only the address is kept, here and for the picture below, so both icons must outlive the
  // returned spec.
  layout.icon = &windowIcon;

  ControlSpec picture;
  picture.name = control::kPicture;
  picture.kind = ControlKind::kPictureBox;
  picture.rect = {240, 240, 495, 495};
  picture.picture = &programIcon;

  ControlSpec title =
      Centred(control::kTitle, ControlKind::kLabel, "Lumeroth", {1080, 120, 3015, 375});
  title.font = {kSansSerif, 13.5, true, false};

  ControlSpec url =
      Centred(control::kURL, ControlKind::kLinkLabel, kHomePage, {1080, 1320, 3015, 255});
  url.font = {kSansSerif, 8.25, false, true};
  url.textColour = kLinkBlue;
  url.pointingHand = true;

  // A button's caption is centred on it whatever the alignment says.
  ControlSpec ok = Centred(control::kOk, ControlKind::kPushButton, "Ok", {1920, 1680, 1215, 375});

  layout.controls.reserve(6);
  layout.controls.push_back(std::move(picture));
  layout.controls.push_back(std::move(title));
  // This caption is a placeholder; Form_Load overwrites it.
  layout.controls.push_back(
      Centred(control::kVersion, ControlKind::kLabel, "Version", {1080, 480, 3015, 255}));
  layout.controls.push_back(Centred(control::kHardware, ControlKind::kLabel,
                                    "Noritake128x64 VFD 800 Support", {1080, 720, 3015, 255}));
  layout.controls.push_back(std::move(url));
  layout.controls.push_back(std::move(ok));
  layout.focusOrder = {control::kOk};
  return layout;
}

frmAbout::frmAbout(Environment& environment, ShellOpen& shell, DialogToolkit& toolkit,
                   MessageBoxes& boxes, Forms& forms)
    : ModelessDialog(toolkit, boxes, forms, control::kOk),
      environment_(environment),
      shell_(shell),
      windowIcon_(QuestionIcon()),
      programIcon_(ProgramIcon()) {}

// Unloads here because the icon members, which the layout points to, are destroyed before the base
// class destructor runs.
frmAbout::~frmAbout() {
  Unload();
}

DialogSpec frmAbout::BuildLayout() const {
  return Layout(windowIcon_, programIcon_);
}

void frmAbout::Form_Load() {
  Window()->SetText(control::kVersion, VersionText(environment_.Version()));
}

// Names are compared by content, and a click on a control other than these two does nothing.
void frmAbout::Click(std::string_view name) {
  RunHandler(Boxes(), [&] {
    if (name == control::kOk) {
      Unload();
    } else if (name == control::kURL) {
      shell_.OpenDocument(kHomePage);
    }
  });
}

void frmAbout::CloseBox() {
  RunHandler(Boxes(), [&] { Unload(); });
}

}  // namespace lumeroth
