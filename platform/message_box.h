// Modal message boxes: shown, and the call returns once the user has dismissed the box.
#pragma once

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
};

}  // namespace lumeroth
