/*
 * Carries a tray icon's mouse event through a window's x coordinate and back, and keeps the state
 * of the tray menu's items. Both conversions use one twips-per-pixel factor, so an event number
 * encoded and decoded at the same DPI comes back unchanged. The menu is an array in id order,
 * looked up by id minus one.
 */
#include "shell/tray_menu.h"

#include "platform/failure.h"
#include "platform/numeric.h"

namespace lumeroth {
namespace {

double TwipsPerPixel(std::int32_t logicalDpiX) {
  return static_cast<double>(kTwipsPerInch) / static_cast<double>(logicalDpiX);
}

}  // namespace

float TrayEventToTwips(std::uint16_t eventNumber, std::int32_t logicalDpiX) {
  // The window reports mouse coordinates in single precision.
  return static_cast<float>(static_cast<double>(eventNumber) * TwipsPerPixel(logicalDpiX));
}

// At 96 DPI a pixel is 15 twips, so 517 travels as 7755 and 7755 / 15 gives 517 again. In pixel
// scale the DPI is not used.
std::int32_t DecodeTrayEvent(float x, ScaleMode scale, std::int32_t logicalDpiX) {
  if (scale == ScaleMode::kPixels) return numeric::RoundToInt32(static_cast<double>(x));
  return numeric::RoundToInt32(static_cast<double>(x) / TwipsPerPixel(logicalDpiX));
}

TrayMenu::TrayMenu()
    : items_{{
          {menu_id::kPreferences, "Preferences", true, false},
          {menu_id::kLine0, "", true, true},
          {menu_id::kStartStop, kCaptionTurnDisplayOff, true, false},
          {menu_id::kReload, "Reinitialize Display", true, false},
          {menu_id::kLine1, "", true, true},
          {menu_id::kAbout, "About...", true, false},
          {menu_id::kLine2, "", true, true},
          {menu_id::kExit, "Exit", true, false},
      }} {}

void TrayMenu::Update(bool bDisplayOn) {
  MenuItem& startStop = items_[menu_id::kStartStop - 1];
  MenuItem& reload = items_[menu_id::kReload - 1];
  reload.enabled = bDisplayOn;
  startStop.caption = bDisplayOn ? kCaptionTurnDisplayOff : kCaptionTurnDisplayOn;
}

const MenuItem& TrayMenu::Item(std::int32_t id) const {
  // Ids run from 1 to 8, so 0 and 9 both raise.
  if (id < 1 || id > static_cast<std::int32_t>(items_.size())) RaiseIndexOutOfRange();
  return items_[static_cast<std::size_t>(id - 1)];
}

}  // namespace lumeroth
