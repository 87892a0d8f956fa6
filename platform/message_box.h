// Modal message boxes: shown, and the call returns once the user has dismissed the box.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumeroth {

enum class MessageIcon {
  kNone,
  kError,        // the stop / critical-error icon
  kExclamation,  // warning
  kInformation,
};

enum class MessageButtons {
  kOk,
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // Shows an application-modal box and returns when it is dismissed. Events (timer ticks,
  // tray callbacks) may still be dispatched while it is open.
  virtual void Show(std::string_view text, std::string_view title, MessageButtons buttons,
                    MessageIcon icon) = 0;

  // The same, for a box whose text and title are the same whenever `key` is (an error
  // report, keyed by its failure's id; never 0), so boxes that write a box down rather than
  // show it can count one that comes back without reading its text again.
  virtual void ShowKeyed(std::uint64_t key, std::string_view text, std::string_view title,
                         MessageButtons buttons, MessageIcon icon) {
    (void)key;
    Show(text, title, buttons, icon);
  }
};

}  // namespace lumeroth
