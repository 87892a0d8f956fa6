#include "frontends/console/console_ui.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "virtual_display/terminal_picture.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::console {
namespace {

constexpr char kClear[] = "\x1b[H\x1b[2J";
constexpr char kReset[] = "\x1b[0m";
constexpr char kBold[] = "\x1b[1m";
constexpr char kInverse[] = "\x1b[7m";

std::string Colour(std::uint32_t rgb, bool background) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "\x1b[%d;2;%u;%u;%um", background ? 48 : 38,
                (rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
  return buffer;
}

// Two pixel rows per text row with the upper half block: foreground the top pixel,
// background the bottom one.
std::vector<std::string> DrawIcon(const IconBitmap<16>& icon, bool colour) {
  std::vector<std::string> lines;
  for (int y = 0; y < 16; y += 2) {
    std::string line;
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t top = icon.At(x, y);
      const std::uint8_t bottom = icon.At(x, y + 1);
      if (!colour) {
        const bool t = top != icon_colour::kTransparent;
        const bool b = bottom != icon_colour::kTransparent;
        line += t && b ? "█" : t ? "▀" : b ? "▄" : " ";
        continue;
      }
      line += top == icon_colour::kTransparent ? "\x1b[39m" : Colour(kIconPalette[top], false);
      line += bottom == icon_colour::kTransparent ? "\x1b[49m" : Colour(kIconPalette[bottom], true);
      line += top == icon_colour::kTransparent && bottom == icon_colour::kTransparent ? " " : "▀";
    }
    if (colour) line += kReset;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> DrawPicture(const VirtualDisplay& display, bool colour) {
  // A switched-off module shows nothing; a dimmed one is drawn dimmer.
  const std::string dots = RenderHalfBlocks(display.On() ? display.Picture() : PixelBuffer());
  const std::uint32_t level = static_cast<std::uint32_t>(display.Brightness());
  const std::uint32_t green = 0x40 + level * 0xBF / 15;
  const std::string lit =
      colour ? Colour((green / 3) << 16 | green << 8 | (green * 2 / 3), false) : std::string();
  std::string bar;
  for (int i = 0; i < PixelBuffer::kWidth; ++i) bar += "─";

  std::vector<std::string> lines;
  lines.push_back("┌" + bar + "┐");
  std::size_t start = 0;
  for (std::size_t end = dots.find('\n'); end != std::string::npos;
       start = end + 1, end = dots.find('\n', start)) {
    lines.push_back("│" + lit + dots.substr(start, end - start) + (colour ? kReset : "") + "│");
  }
  lines.push_back("└" + bar + "┘");
  return lines;
}

}  // namespace

ConsoleScreen::ConsoleScreen(const VirtualDisplay* display, bool draw)
    : display_(display), terminal_(draw && isatty(STDOUT_FILENO) == 1) {}

void ConsoleScreen::Render() {
  if (!terminal_) return;
  std::string out = kClear;
  if (display_ != nullptr) {
    for (const std::string& line : DrawPicture(*display_, true)) out += line + "\n";
    out += display_->On() ? "  module on, brightness " + std::to_string(display_->Brightness())
                          : std::string("  module off");
    if (display_->ViolationCount() > 0) {
      out += "   wire: " + std::to_string(display_->ViolationCount()) + " protocol violation(s)";
    }
    out += "\n";
  } else {
    out += "  display module on the parallel port\n";
  }
  // The tray: its icon at the left, the tip beside it.
  std::vector<std::string> icon;
  if (trayShown && trayImage != nullptr) icon = DrawIcon(trayImage->small, true);
  for (std::size_t i = 0; i < std::max<std::size_t>(icon.size(), 2); ++i) {
    out += "  ";
    out += i < icon.size() ? icon[i] : std::string(16, ' ');
    if (i == 0) out += trayShown ? "  tray: " + trayTip : "  tray: (no icon)";
    if (i == 1) out += "  " + hint;
    out += "\n";
  }
  for (const auto& overlay : overlays) {
    out += "\n";
    for (const std::string& line : overlay()) out += "  " + line + "\n";
  }
  if (overlays.empty() && !dialogs.empty()) {
    out += "\n";
    for (const std::string& line : dialogs.back()->Lines()) out += "  " + line + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

ConsoleTimer::ConsoleTimer(ConsoleLoop& loop) : loop_(loop) {
  loop_.RestartTimer(std::chrono::milliseconds(interval_));
}

void ConsoleTimer::SetInterval(std::int32_t milliseconds) {
  interval_ = std::clamp(milliseconds, 1, MaximumInterval());
  loop_.RestartTimer(std::chrono::milliseconds(interval_));
}

std::int32_t ConsoleIconHandles::CreateIcon(const IconImage& image) {
  const std::int32_t handle = next_++;
  icons_.emplace(handle, image);
  return handle;
}

const IconImage* ConsoleIconHandles::Find(std::int32_t handle) const {
  const auto found = icons_.find(handle);
  return found == icons_.end() ? nullptr : &found->second;
}

std::int32_t ConsoleNotifyIcon::Shell_NotifyIconA(std::uint32_t dwMessage,
                                                  const NotifyRecord& record) {
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(record[at]) |
           static_cast<std::uint32_t>(record[at + 1]) << 8 |
           static_cast<std::uint32_t>(record[at + 2]) << 16 |
           static_cast<std::uint32_t>(record[at + 3]) << 24;
  };
  const std::uint32_t flags = word(12);
  const auto handle = static_cast<std::int32_t>(word(20));
  switch (dwMessage) {
    case notify_message::kAdd:
      if (added_ || word(0) != kNotifyRecordSize) return 0;
      added_ = true;
      break;
    case notify_message::kModify:
      if (!added_) return 0;
      break;
    case notify_message::kDelete:
      if (!added_ || word(4) == 0) return 0;
      added_ = false;
      screen_.trayShown = false;
      return 1;
    default:
      return 0;
  }
  screen_.trayShown = true;
  if (flags & notify_flag::kIcon) screen_.trayImage = handles_.Find(handle);
  if (flags & notify_flag::kTip) {
    std::string tip;
    for (std::size_t i = 24; i < kNotifyRecordSize && record[i] != 0; ++i) {
      tip += static_cast<char>(record[i]);
    }
    screen_.trayTip = tip;
  }
  return 1;
}

void ConsoleMessageBoxes::Show(std::string_view text, std::string_view title, MessageButtons,
                               MessageIcon icon) {
  const char* symbol = icon == MessageIcon::kError         ? "(x) "
                       : icon == MessageIcon::kExclamation ? "(!) "
                       : icon == MessageIcon::kInformation ? "(i) "
                                                           : "";
  std::vector<std::string> lines;
  lines.push_back(std::string(kInverse) + " " + std::string(title) + " " + kReset);
  std::string body(text);
  std::size_t start = 0;
  bool first = true;
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back((first ? symbol : "    ") + line);
    first = false;
    start = end + 1;
  }
  lines.emplace_back("            [ OK ]   (Enter)");

  if (!screen_.Terminal() || loop_.InputEnded()) {
    // Nobody can press OK: write the box down and go on as if it was dismissed.
    std::string out = "[" + std::string(title) + "] " + std::string(symbol);
    for (char c : body) out += c == '\r' ? ' ' : c == '\n' ? ' ' : c;
    std::fprintf(stderr, "%s\n", out.c_str());
    if (loop_.InputEnded()) return;
  }
  bool dismissed = false;
  screen_.overlays.emplace_back([lines] { return lines; });
  const std::size_t depth = screen_.overlays.size();
  screen_.Render();
  loop_.RunUntil([&] { return dismissed; },
                 [&](int code) {
                   if (code == key::kEnter || code == ' ' || code == key::kEscape) {
                     dismissed = true;
                   }
                 });
  screen_.overlays.resize(depth - 1);
  screen_.Render();
}

std::int32_t ConsolePopupMenu::Popup(std::span<const MenuItem> items, std::int32_t defaultId) {
  if (loop_.InputEnded()) return 0;
  std::vector<MenuItem> menu(items.begin(), items.end());
  std::size_t selected = 0;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].id == defaultId) selected = i;
  }
  auto lines = [&] {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < menu.size(); ++i) {
      const MenuItem& item = menu[i];
      if (item.separator) {
        out.emplace_back("  ────────────────────────");
        continue;
      }
      std::string line = i == selected ? std::string(kInverse) + "> " : std::string("  ");
      if (item.id == defaultId) line += kBold;
      line += item.enabled ? item.caption : "\x1b[2m" + item.caption + " (disabled)";
      line += kReset;
      out.push_back(std::move(line));
    }
    out.emplace_back("  Up/Down, Enter to choose, Escape to dismiss");
    return out;
  };
  std::int32_t chosen = 0;
  bool closed = false;
  screen_.overlays.emplace_back(lines);
  const std::size_t depth = screen_.overlays.size();
  screen_.Render();
  loop_.RunUntil([&] { return closed; },
                 [&](int code) {
                   const auto step = [&](int direction) {
                     for (std::size_t n = 0; n < menu.size(); ++n) {
                       selected = direction > 0 ? (selected + 1) % menu.size()
                                                : (selected + menu.size() - 1) % menu.size();
                       if (!menu[selected].separator) break;
                     }
                   };
                   if (code == key::kUp) step(-1);
                   if (code == key::kDown) step(1);
                   if (code == key::kEscape) closed = true;
                   if (code == key::kEnter && menu[selected].enabled && !menu[selected].separator) {
                     chosen = menu[selected].id;
                     closed = true;
                   }
                   screen_.Render();
                 });
  screen_.overlays.resize(depth - 1);
  screen_.Render();
  return chosen;
}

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
    state_[control.name] = State{control.caption, 0};
  }
}

ConsoleDialog::~ConsoleDialog() {
  *alive_ = false;
  auto& open = screen_.dialogs;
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
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  open.push_back(this);
}

std::string ConsoleDialog::Text(std::string_view control) const {
  const auto found = state_.find(control);
  return found == state_.end() ? std::string() : found->second.text;
}

void ConsoleDialog::SetText(std::string_view control, std::string_view text) {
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
  focus_ = std::string(control);
}

bool ConsoleDialog::Focusable(const ControlSpec& control) const {
  switch (control.kind) {
    case ControlKind::kTextBox:
    case ControlKind::kCheckBox:
    case ControlKind::kPushButton:
    case ControlKind::kOptionButton:
    case ControlKind::kLinkLabel:
      return true;
    default:
      return false;
  }
}

void ConsoleDialog::FocusTo(const std::string& name) {
  if (name == focus_) return;
  const std::string leaving = focus_;
  focus_ = name;
  if (!leaving.empty()) events_.LostFocus(leaving);
}

void ConsoleDialog::MoveFocus(int step) {
  // The focus order, with the links (which the order leaves out) after it.
  std::vector<std::string> order;
  for (const std::string& name : spec_.focusOrder) {
    for (const ControlSpec& control : spec_.controls) {
      if (control.name == name && Focusable(control)) order.push_back(name);
    }
  }
  for (const ControlSpec& control : spec_.controls) {
    if (Focusable(control) && std::find(order.begin(), order.end(), control.name) == order.end()) {
      order.push_back(control.name);
    }
  }
  if (order.empty()) return;
  const std::size_t n = order.size();
  const auto at = std::find(order.begin(), order.end(), focus_);
  std::size_t index =
      at == order.end() ? (step > 0 ? n - 1 : 0) : static_cast<std::size_t>(at - order.begin());
  index = step > 0 ? (index + 1) % n : (index + n - 1) % n;
  FocusTo(order[index]);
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
    std::int16_t keyAscii = static_cast<std::int16_t>(code);
    events_.KeyPress(focused->name, keyAscii);
    if (*alive && keyAscii != 0) {
      std::string& text = state_[focused->name].text;
      if (keyAscii == key::kBackspace) {
        if (!text.empty()) text.pop_back();
      } else if (keyAscii >= 32 && keyAscii < 256) {
        text += static_cast<char>(keyAscii);
      }
    }
  } else if (focused != nullptr && (code == ' ' || code == key::kEnter)) {
    const std::string name = focused->name;
    if (focused->kind == ControlKind::kCheckBox) {
      State& state = state_[name];
      state.check = state.check == 1 ? 0 : 1;
    }
    if (focused->kind != ControlKind::kTextBox) events_.Click(name);
  }
  if (*alive) screen_.Render();
}

std::vector<std::string> ConsoleDialog::Lines() const {
  std::vector<std::string> lines;
  lines.push_back(std::string(kInverse) + " " + spec_.caption + " " + kReset +
                  "   Tab: next   Space/Enter: press   Esc: close");
  for (const ControlSpec& control : spec_.controls) {
    const State& state = state_.at(control.name);
    const bool focused = control.name == focus_;
    std::string line = focused ? "> " : "  ";
    if (!control.parent.empty()) line += "  ";
    switch (control.kind) {
      case ControlKind::kTabControl:
        line += "[ " + state.text + " ]";
        break;
      case ControlKind::kFrame:
        line += "── " + state.text + " ──";
        break;
      case ControlKind::kOptionButton:
        line += std::string(control.selected ? "(*) " : "( ) ") + state.text;
        break;
      case ControlKind::kLabel:
        line += control.font.bold ? std::string(kBold) + state.text + kReset : state.text;
        break;
      case ControlKind::kLinkLabel:
        line += "\x1b[4;34m" + state.text + kReset;
        break;
      case ControlKind::kTextBox:
        line += "[" + state.text + (focused ? "_" : "") + "]";
        break;
      case ControlKind::kCheckBox:
        line += std::string(state.check == 1 ? "[x] " : "[ ] ") + state.text;
        break;
      case ControlKind::kPushButton:
        line += "< " + state.text + " >";
        break;
      case ControlKind::kPictureBox:
        if (control.picture != nullptr) {
          for (const std::string& row : DrawIcon(control.picture->small, true)) {
            lines.push_back("    " + row);
          }
        }
        continue;
    }
    if (focused) line = std::string(kBold).append(line).append(kReset);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace lumeroth::console
