// Modeless dialogs built from a description: the window, its controls with their geometry in
// twips, and the events the program handles. The toolkit lays the dialog out and forwards
// the user's actions; the program decides everything else, closing included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/icon_handles.h"

namespace lumeroth {

enum class ControlKind {
  kTabControl,    // caption: the caption of its one tab
  kFrame,         // a captioned group box
  kOptionButton,  // radio button
  kLabel,         // static text
  kLinkLabel,     // static text the user clicks to follow
  kTextBox,       // single line, no length limit; caption: the initial text
  kCheckBox,
  kPushButton,
  kPictureBox,  // borderless, showing `picture`
};

enum class TextAlign { kLeft, kCentre };

struct FontSpec {
  std::string face;   // empty: the default dialog font
  double points = 0;  // 0: the default size
  bool bold = false;
  bool underline = false;
};

struct TwipsRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct ControlSpec {
  std::string name;
  ControlKind kind = ControlKind::kLabel;
  std::string caption;
  TwipsRect rect;      // relative to the parent's client area
  std::string parent;  // the containing control's name; empty for the dialog itself
  TextAlign align = TextAlign::kLeft;
  FontSpec font;
  std::optional<std::uint32_t> textColour;  // 0xRRGGBB; none: the system's text colour
  const IconImage* picture = nullptr;       // for a picture box
  bool selected = false;                    // for an option button
  bool pointingHand = false;                // mouse pointer over the control is a pointing hand
};

struct DialogSpec {
  std::string caption;
  std::int32_t clientWidth = 0;   // twips
  std::int32_t clientHeight = 0;  // twips
  const IconImage* icon = nullptr;
  // Parents come before their children. Fixed single border, no minimise or maximise box,
  // no default or cancel button; centred on the screen when shown.
  std::vector<ControlSpec> controls;
  std::vector<std::string> focusOrder;  // control names, first to last
};

// What the user does to an open dialog. Every call arrives on the user-interface thread.
class DialogEvents {
 public:
  virtual ~DialogEvents() = default;

  // The dialog became the active window.
  virtual void Activated() = 0;
  // A character typed into a text box, before the box takes it. Setting `keyAscii` to 0
  // discards the character. Text put in other ways (pasting) does not pass through here.
  virtual void KeyPress(std::string_view control, std::int16_t& keyAscii) = 0;
  virtual void LostFocus(std::string_view control) = 0;
  // A button, check box, option button or link label was clicked.
  virtual void Click(std::string_view control) = 0;
  // The user pressed the close box; the window stays until the program destroys it.
  virtual void CloseBox() = 0;
};

class DialogWindow {
 public:
  // Destroying the window closes it and no event is delivered afterwards. This may happen
  // inside one of its own event calls, so implementations defer freeing toolkit objects.
  virtual ~DialogWindow() = default;

  // Shows the dialog modeless, centred on the screen, and activates it.
  virtual void Show() = 0;
  virtual void BringToFront() = 0;

  // The text of a text box, or the caption of any other control.
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  // Check box state: 0 unchecked, 1 checked.
  virtual std::int16_t CheckState(std::string_view control) const = 0;
  virtual void SetCheckState(std::string_view control, std::int16_t state) = 0;
  virtual void SetFocus(std::string_view control) = 0;
};

class DialogToolkit {
 public:
  virtual ~DialogToolkit() = default;

  // Builds the dialog, hidden, sending its events to `events` (which outlives the window).
  virtual std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogSpec& layout,
                                                           DialogEvents& events) = 0;
};

// Whether a control of this kind takes the focus (labels, links, frames and pictures do not).
bool TakesFocus(ControlKind kind);

// Where Tab (step 1) or Shift-Tab (step -1) moves the focus from the control `current`: the
// next name in `order` that `takesFocus`, round from the end to the start; from a control
// outside the order, the first (or the last) that takes it. Nothing when none does.
std::optional<std::string> NextInFocusOrder(
    const std::vector<std::string>& order, std::string_view current, int step,
    const std::function<bool(const std::string&)>& takesFocus);

}  // namespace lumeroth
