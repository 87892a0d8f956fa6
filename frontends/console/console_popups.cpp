/*
 * Message boxes and the popup menu are put on the screen's overlay stack, and the caller is held
 * in a nested run of the loop until a key answers or the loop stops. A tick handled in that nested
 * run may open another box, which goes on top and is answered first. With no terminal, or once
 * keys have ended or the loop has stopped, a box goes to the log instead, where a repeat of the
 * last one is only counted.
 */
#include "frontends/console/console_popups.h"

#include <string>
#include <vector>

namespace lumeroth::console {

void ConsoleMessageBoxes::ShowKeyed(std::uint64_t key, std::string_view text,
                                    std::string_view title, MessageButtons, MessageIcon icon) {
  Present(key, text, title, icon);
}

// The same test by which Present() chooses the log, so a caller may count repeats itself exactly
// while boxes are being logged.
bool ConsoleMessageBoxes::CountsRepeats() {
  return !screen_.Terminal() || loop_.InputEnded() || loop_.Stopped();
}

// Counts only for the box logged last: with key 0, or after a different box, the repeats are
// dropped.
void ConsoleMessageBoxes::ShowRepeats(std::uint64_t key, std::uint64_t times) {
  if (key != 0 && key == loggedKey_) log.WriteAgain(times);
}

// Key 0 marks a box without a key, so its repeats are found by comparing text, title and icon.
void ConsoleMessageBoxes::Show(std::string_view text, std::string_view title, MessageButtons,
                               MessageIcon icon) {
  Present(0, text, title, icon);
}

void ConsoleMessageBoxes::Present(std::uint64_t key, std::string_view text, std::string_view title,
                                  MessageIcon icon) {
  const char* symbol = icon == MessageIcon::kError         ? "(x) "
                       : icon == MessageIcon::kExclamation ? "(!) "
                       : icon == MessageIcon::kInformation ? "(i) "
                                                           : "";
  // Once the program is closing (the loop stopped), nobody is asked either.
  const bool unattended = loop_.InputEnded() || loop_.Stopped();
  if (!screen_.Terminal() || unattended) {
    // Nobody can press OK: write the box down (to the journal, for a service) and go on as
    // if it was dismissed. A port that fails every write shows the same box thousands of
    // times a frame: it is counted, its line made once (and, keyed, not even compared).
    const bool repeated = (key != 0 && key == loggedKey_) ||
                          (text == loggedText_ && title == loggedTitle_ && icon == loggedIcon_);
    if (repeated) {
      log.WriteAgain();
    } else {
      loggedText_ = text;
      loggedTitle_ = title;
      loggedIcon_ = icon;
      loggedLine_ = "[" + std::string(title) + "] " + std::string(symbol);
      // CR and LF each become a blank, so a box takes one line of the log.
      for (char c : text) loggedLine_ += c == '\r' || c == '\n' ? ' ' : c;
      log.Write(loggedLine_);
    }
    // Set for a repeat found by its text too, so the next one with this key matches without
    // comparing strings.
    loggedKey_ = key;
    // Without a terminal but with fed keys left, the box is logged and still waits for its key
    // below.
    if (unattended) return;
  }
  std::string body(text);
  std::vector<StyledLine> lines;
  lines.push_back({{" " + std::string(title) + " ", kInverseStyle}});
  std::size_t start = 0;
  bool first = true;
  // With <=, an empty text still gives one line, which carries the symbol.
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({{(first ? symbol : "    ") + line, kPlain}});
    first = false;
    start = end + 1;
  }
  lines.push_back({{"            ", kPlain}, {"[ OK ]", kBoldStyle}});

  bool dismissed = false;
  // The focus is the OK line, so a box too tall for its place is scrolled to show it.
  Panel panel{lines, static_cast<int>(lines.size()) - 1, "Enter, Space or Esc: OK"};
  screen_.overlays.emplace_back([panel]() mutable { return panel; });
  const std::size_t depth = screen_.overlays.size();
  screen_.Render();
  loop_.RunUntil([&] { return dismissed; },
                 [&](int code) {
                   if (code == key::kEnter || code == ' ' || code == key::kEscape) {
                     dismissed = true;
                   }
                 });
  // Takes off this box and whatever might still lie above it, also when the loop stopped before an
  // answer.
  screen_.overlays.resize(depth - 1);
  screen_.Render();
}

std::int32_t ConsolePopupMenu::Popup(std::span<const MenuItem> items, std::int32_t defaultId) {
  if (loop_.InputEnded() || loop_.Stopped()) return 0;
  std::vector<MenuItem> menu(items.begin(), items.end());
  std::size_t selected = 0;
  // Without a match for defaultId the selection starts at the first item; with several, the last
  // one wins.
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].id == defaultId) selected = i;
  }
  // Runs at each redraw and reads `selected` and `menu` by reference, so the overlay must be gone
  // before Popup() returns.
  auto panel = [&] {
    Panel out;
    out.keys = "Up/Down: choose   Enter: run   Esc: dismiss";
    // A separator makes a line too, so an item's index is also its line number.
    out.focus = static_cast<int>(selected);
    for (std::size_t i = 0; i < menu.size(); ++i) {
      const MenuItem& item = menu[i];
      if (item.separator) {
        std::string bar = "  ";
        for (int k = 0; k < 24; ++k) bar += "─";
        out.lines.push_back({{bar, kDimStyle}});
        continue;
      }
      Style style = !item.enabled ? kDimStyle : item.id == defaultId ? kBoldStyle : kPlain;
      if (i == selected) style.attrs |= attr::kInverse;
      out.lines.push_back({{i == selected ? "> " : "  ", style},
                           {item.caption + (item.enabled ? "" : " (disabled)"), style}});
    }
    return out;
  };
  std::int32_t chosen = 0;
  bool closed = false;
  screen_.overlays.emplace_back(panel);
  const std::size_t depth = screen_.overlays.size();
  screen_.Render();
  loop_.RunUntil([&] { return closed; },
                 [&](int code) {
                   const auto step = [&](int direction) {
                     // Passes over separators and wraps round: up from 0 in a menu of 3 gives (0 +
                     // 3 - 1) % 3 = 2. The count ends the search when there is nothing but
                     // separators.
                     for (std::size_t n = 0; n < menu.size(); ++n) {
                       selected = direction > 0 ? (selected + 1) % menu.size()
                                                : (selected + menu.size() - 1) % menu.size();
                       if (!menu[selected].separator) break;
                     }
                   };
                   if (code == key::kUp) step(-1);
                   if (code == key::kDown) step(1);
                   if (code == key::kEscape) closed = true;
                   // Disabled items can be selected, but Enter on one leaves the menu open.
                   if (code == key::kEnter && menu[selected].enabled && !menu[selected].separator) {
                     chosen = menu[selected].id;
                     closed = true;
                   }
                   screen_.Render();
                 });
  screen_.overlays.resize(depth - 1);
  screen_.Render();
  // Still 0 after Escape or a stopped loop.
  return chosen;
}

}  // namespace lumeroth::console
