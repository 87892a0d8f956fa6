// The tray icon's mouse events as they reach the main window, and the tray menu's items.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/popup_menu.h"

namespace lumeroth {

// The mouse message numbers the notification area reports for the icon.
namespace tray_event {
inline constexpr std::int32_t kMouseMove = 512;
inline constexpr std::int32_t kLeftButtonDown = 513;
inline constexpr std::int32_t kLeftButtonUp = 514;
inline constexpr std::int32_t kLeftButtonDoubleClick = 515;  // opens About
inline constexpr std::int32_t kRightButtonDown = 516;
inline constexpr std::int32_t kRightButtonUp = 517;  // opens the tray menu
inline constexpr std::int32_t kRightButtonDoubleClick = 518;
}  // namespace tray_event

inline constexpr std::int32_t kTwipsPerInch = 1440;

enum class ScaleMode { kTwips, kPixels };

// The x coordinate, in twips as a single-precision number, that a mouse move carrying
// `eventNumber` as its pixel x reports on a screen of `logicalDpiX`.
float TrayEventToTwips(std::uint16_t eventNumber, std::int32_t logicalDpiX);
// The event number back from that x: x in pixels, or twips divided by the twips per pixel,
// rounded to the nearest integer with ties to even.
std::int32_t DecodeTrayEvent(float x, ScaleMode scale, std::int32_t logicalDpiX);

namespace menu_id {
inline constexpr std::int32_t kPreferences = 1;
inline constexpr std::int32_t kLine0 = 2;
inline constexpr std::int32_t kStartStop = 3;
inline constexpr std::int32_t kReload = 4;
inline constexpr std::int32_t kLine1 = 5;
inline constexpr std::int32_t kAbout = 6;
inline constexpr std::int32_t kLine2 = 7;
inline constexpr std::int32_t kExit = 8;
}  // namespace menu_id

inline constexpr char kCaptionTurnDisplayOff[] = "Turn Display Off";
inline constexpr char kCaptionTurnDisplayOn[] = "Turn Display On";

// mnuTray ("Tray"): shown only as a popup, with mnuPreferences as its default item.
class TrayMenu {
 public:
  TrayMenu();

  // The caption of mnuStartStop and whether mnuReload is enabled follow the display.
  void Update(bool bDisplayOn);

  std::span<const MenuItem> Items() const { return items_; }
  const MenuItem& Item(std::int32_t id) const;
  static constexpr std::int32_t kDefaultItem = menu_id::kPreferences;

 private:
  std::array<MenuItem, 8> items_;
};

}  // namespace lumeroth
