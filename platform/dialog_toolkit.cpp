/*
 * Decides which control kinds can hold the focus and finds where a Tab step lands, searching
 * circularly and leaving the test of each candidate to the caller.
 */
#include "platform/dialog_toolkit.h"

#include <algorithm>

namespace lumeroth {

bool TakesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::kTabControl:
    case ControlKind::kOptionButton:
    case ControlKind::kTextBox:
    case ControlKind::kCheckBox:
    case ControlKind::kPushButton:
      return true;
    case ControlKind::kLabel:
    case ControlKind::kLinkLabel:
    case ControlKind::kFrame:
    case ControlKind::kPictureBox:
      break;
  }
  return false;
}

std::optional<std::string> NextInFocusOrder(
    const std::vector<std::string>& order, std::string_view current, int step,
    const std::function<bool(const std::string&)>& takesFocus) {
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  const auto found = std::find(order.begin(), order.end(), current);
  const std::ptrdiff_t at = found == order.end() ? -1 : found - order.begin();
  const std::ptrdiff_t direction = step < 0 ? -1 : 1;
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    // Adding n before the second remainder keeps the index from going negative: one step back from
    // 0 among 5 gives (-1 + 5) % 5 = 4. At k = n the search is back at the current control, which
    // is returned if nothing else qualifies.
    const std::ptrdiff_t next =
        at < 0 ? (direction > 0 ? k - 1 : n - k) : ((at + direction * k) % n + n) % n;
    const std::string& name = order[static_cast<std::size_t>(next)];
    if (takesFocus(name)) return name;
  }
  return std::nullopt;
}

}  // namespace lumeroth
