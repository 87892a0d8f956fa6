// A message-box sink that records every box and returns at once, as if OK was pressed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace lumeroth::fake {

struct ShownBox {
  std::string text;
  std::string title;
  MessageButtons buttons;
  MessageIcon icon;
};

class RecordingMessageBoxes : public MessageBoxes {
 public:
  void Show(std::string_view text, std::string_view title, MessageButtons buttons,
            MessageIcon icon) override {
    boxes.push_back({std::string(text), std::string(title), buttons, icon});
    // Lets a test run something while the box is "open" (a timer tick, say).
    if (whileOpen) whileOpen(boxes.back());
  }
  std::vector<ShownBox> boxes;
  std::function<void(const ShownBox&)> whileOpen;
};

}  // namespace lumeroth::fake
