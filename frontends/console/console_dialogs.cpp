/*
 * Plays a dialog layout as a text panel driven by keys. Each dialog keeps its layout as given and
 * holds the controls' current text and check state apart from it, under their names. Showing a
 * dialog puts it last in the screen's shared list; Key turns key codes into focus moves, edits and
 * events for the owner, and Lines turns layout and state into panel lines. An event handler may
 * destroy the dialog, so Show and Key hold a copy of a shared flag and test it before touching
 * members again.
 */
#include "frontends/console/console_dialogs.h"

#include <algorithm>
#include <utility>

#include "frontends/console/console_terminal.h"

namespace lumeroth::console {

std::unique_ptr<DialogWindow> ConsoleDialogToolkit::CreateDialogWindow(const DialogSpec& layout,
                                                                       DialogEvents& events) {
  return std::make_unique<ConsoleDialog>(screen_, layout, events);
}

ConsoleDialog::ConsoleDialog(ConsoleScreen& screen, DialogSpec layout, DialogEvents& events)
    : screen_(screen),
      spec_(std::move(layout)),
      events_(events),
      alive_(std::make_shared<bool>(true)) {
  for (const ControlSpec& control : spec_.controls) {
    // Every control gets an entry here, which is what lets Lines use at() without a missing name.
    state_[control.name] = State{control.caption, 0};
  }
}

ConsoleDialog::~ConsoleDialog() {
  *alive_ = false;
  auto& open = screen_.dialogs;
  // The list holds plain pointers, so the dialog must leave it before it is gone and before the
  // screen is rendered again.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  screen_.Render();
}

void ConsoleDialog::Show() {
  shown_ = true;
  BringToFront();
  const auto alive = alive_;
  events_.Activated();
  if (*alive) screen_.Render();
}

void ConsoleDialog::BringToFront() {
  auto& open = screen_.dialogs;
  // Removing it first keeps a dialog that is raised again from standing in the list twice.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  open.push_back(this);
}

std::string ConsoleDialog::Text(std::string_view control) const {
  const auto found = state_.find(control);
  return found == state_.end() ? std::string() : found->second.text;
}

void ConsoleDialog::SetText(std::string_view control, std::string_view text) {
  // A name that is not in the layout is ignored, and Text gives an empty string for it.
  if (auto found = state_.find(control); found != state_.end()) found->second.text = text;
}

std::int16_t ConsoleDialog::CheckState(std::string_view control) const {
  const auto found = state_.find(control);
  return found == state_.end() ? std::int16_t{0} : found->second.check;
}

void ConsoleDialog::SetCheckState(std::string_view control, std::int16_t state) {
  if (auto found = state_.find(control); found != state_.end()) found->second.check = state;
}

void ConsoleDialog::SetFocus(std::string_view control) {
  // Raises no LostFocus, unlike FocusTo, which serves the user's own moves.
  focus_ = std::string(control);
}

bool ConsoleDialog::Focusable(const ControlSpec& control) const {
  // Links too, which a terminal cannot click; not the tab strip, whose one page is always
  // the one shown.
  if (control.kind == ControlKind::kLinkLabel) return true;
  return control.kind != ControlKind::kTabControl && TakesFocus(control.kind);
}

void ConsoleDialog::FocusTo(const std::string& name) {
  if (name == focus_) return;
  const std::string leaving = focus_;
  // Set before the event is raised, so a handler that calls SetFocus has the last word.
  focus_ = name;
  if (!leaving.empty()) events_.LostFocus(leaving);
}

void ConsoleDialog::MoveFocus(int step) {
  // The focus order, with the links (which the order leaves out) after it.
  std::vector<std::string> order = spec_.focusOrder;
  for (const ControlSpec& control : spec_.controls) {
    // The search keeps a control that the order already names from being visited twice in one
    // round.
    if (Focusable(control) && std::find(order.begin(), order.end(), control.name) == order.end()) {
      order.push_back(control.name);
    }
  }
  const auto next = NextInFocusOrder(order, focus_, step, [&](const std::string& name) {
    for (const ControlSpec& control : spec_.controls) {
      if (control.name == name) return Focusable(control);
    }
    return false;
  });
  // With no control to go to, the focus stays where it is.
  if (next) FocusTo(*next);
}

void ConsoleDialog::Key(int code) {
  const auto alive = alive_;
  const ControlSpec* focused = nullptr;
  for (const ControlSpec& control : spec_.controls) {
    if (control.name == focus_) focused = &control;
  }
  if (code == key::kEscape) {
    events_.CloseBox();
  } else if (code == key::kTab || code == key::kDown) {
    MoveFocus(1);
  } else if (code == key::kBackTab || code == key::kUp) {
    MoveFocus(-1);
  } else if (focused != nullptr && focused->kind == ControlKind::kTextBox && code != key::kEnter) {
    // The handler gets the key by reference: it may replace it, or set it to 0 to drop it.
    std::int16_t keyAscii = static_cast<std::int16_t>(code);
    events_.KeyPress(focused->name, keyAscii);
    // The flag comes first, since state_ and focused are gone if the handler closed the dialog.
    if (*alive && keyAscii != 0) {
      std::string& text = state_[focused->name].text;
      if (keyAscii == key::kBackspace) {
        if (!text.empty()) text.pop_back();
      } else if (keyAscii >= 32 && keyAscii < 256) {
        text += static_cast<char>(keyAscii);
      }
    }
  } else if (focused != nullptr && (code == ' ' || code == key::kEnter)) {
    // A copy, because the control's own name would be destroyed with the dialog during Click.
    const std::string name = focused->name;
    if (focused->kind == ControlKind::kCheckBox) {
      State& state = state_[name];
      // Switched before Click, so the handler already reads the new state; 1 becomes 0 and
      // anything else becomes 1.
      state.check = state.check == 1 ? 0 : 1;
    }
    // Enter in a text box ends up here and does nothing.
    if (focused->kind != ControlKind::kTextBox) events_.Click(name);
  }
  if (*alive) screen_.Render();
}

Panel ConsoleDialog::Lines() const {
  Panel panel;
  panel.keys = "Tab/S-Tab focus  Enter press  Esc close";
  panel.lines.push_back({{" " + spec_.caption + " ", kInverseStyle}});
  for (const ControlSpec& control : spec_.controls) {
    const State& state = state_.at(control.name);
    const bool focused = control.name == focus_;
    if (focused) panel.focus = static_cast<int>(panel.lines.size());
    std::string indent = focused ? "> " : "  ";
    if (!control.parent.empty()) indent += "  ";
    Style style = kPlain;
    std::string text;
    switch (control.kind) {
      case ControlKind::kTabControl:
        text = "[ " + state.text + " ]";
        break;
      case ControlKind::kFrame:
        text = "-- " + state.text + " --";
        break;
      case ControlKind::kOptionButton:
        text = std::string(control.selected ? "(*) " : "( ) ") + state.text;
        break;
      case ControlKind::kLabel:
        text = state.text;
        if (control.font.bold) style = kBoldStyle;
        break;
      case ControlKind::kLinkLabel:
        text = state.text;
        style = kLinkStyle;
        break;
      case ControlKind::kTextBox:
        text = "[" + state.text + (focused ? "_" : "") + "]";
        if (focused) panel.keys += "  0-9 type";
        break;
      case ControlKind::kCheckBox:
        text = std::string(state.check == 1 ? "[x] " : "[ ] ") + state.text;
        break;
      case ControlKind::kPushButton:
        text = "< " + state.text + " >";
        break;
      case ControlKind::kPictureBox:
        if (control.picture != nullptr) {
          for (StyledLine row : DrawIcon(control.picture->small, 1, true)) {
            row.insert(row.begin(), Span{"    ", kPlain});
            panel.lines.push_back(std::move(row));
          }
        }
        // The icon's rows are already in the panel, so the shared line at the end of the loop is
        // skipped.
        continue;
    }
    // Added to the attributes already chosen, so a focused link or bold label keeps its own style
    // underneath.
    if (focused) style.attrs |= attr::kBold | attr::kInverse;
    panel.lines.push_back({{indent, focused ? kBoldStyle : kPlain}, {text, style}});
  }
  return panel;
}

}  // namespace lumeroth::console
