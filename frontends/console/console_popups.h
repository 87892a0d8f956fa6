// The terminal front end's message boxes and popup menu: drawn over the picture, each runs the
// loop until it is answered, so ticks go on meanwhile.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frontends/console/console_loop.h"
#include "frontends/console/console_screen.h"
#include "platform/box_log.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"

namespace lumeroth::console {

// Message boxes: on a terminal, a box over the picture until OK; without one, a line in the
// box log on standard error (the journal, for a service).
class ConsoleMessageBoxes : public MessageBoxes {
 public:
  ConsoleMessageBoxes(ConsoleLoop& loop, ConsoleScreen& screen) : loop_(loop), screen_(screen) {}
  void Show(std::string_view text, std::string_view title, MessageButtons buttons,
            MessageIcon icon) override;
  void ShowKeyed(std::uint64_t key, std::string_view text, std::string_view title,
                 MessageButtons buttons, MessageIcon icon) override;
  bool CountsRepeats() override;
  void ShowRepeats(std::uint64_t key, std::uint64_t times) override;

  BoxLog log;

 private:
  void Present(std::uint64_t key, std::string_view text, std::string_view title, MessageIcon icon);

  ConsoleLoop& loop_;
  ConsoleScreen& screen_;
  // The last box written to the log, and its line; its key when it came with one, else 0.
  std::uint64_t loggedKey_ = 0;
  std::string loggedText_;
  std::string loggedTitle_;
  MessageIcon loggedIcon_ = MessageIcon::kNone;
  std::string loggedLine_;
};

class ConsolePopupMenu : public PopupMenu {
 public:
  ConsolePopupMenu(ConsoleLoop& loop, ConsoleScreen& screen) : loop_(loop), screen_(screen) {}
  std::int32_t Popup(std::span<const MenuItem> items, std::int32_t defaultId) override;

 private:
  ConsoleLoop& loop_;
  ConsoleScreen& screen_;
};

}  // namespace lumeroth::console
