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

  // Whether a box shown again is only counted, nobody being there to answer it (a service's
  // boxes, written to the journal). While it is, the display driver may hold the repeats of
  // its last keyed box for the length of a frame and hand them over at once.
  virtual bool CountsRepeats() { return false; }
  // `times` more of the keyed box `key`, shown last with ShowKeyed; called only while
  // CountsRepeats() is true.
  virtual void ShowRepeats(std::uint64_t key, std::uint64_t times) {
    (void)key;
    (void)times;
  }
};

}  // namespace lumeroth
