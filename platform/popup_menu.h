// A popup menu shown at the mouse position; the call returns once it is dismissed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumeroth {

struct MenuItem {
  std::int32_t id = 0;  // non-zero; returned when the item is chosen
  std::string caption;
  bool enabled = true;
  bool separator = false;  // a separator has no caption and cannot be chosen
};

class PopupMenu {
 public:
  virtual ~PopupMenu() = default;

  // Shows `items` top to bottom, `defaultId` drawn as the default (bold) item, and returns the
  // id of the chosen item, or 0 when the menu was dismissed without a choice. Events (timer
  // ticks) may be dispatched while the menu is open.
  virtual std::int32_t Popup(std::span<const MenuItem> items, std::int32_t defaultId) = 0;
};

}  // namespace lumeroth
