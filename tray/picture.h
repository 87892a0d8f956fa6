// A picture as the tray code needs it: its type, and its handle when it is an icon.
#pragma once

#include <cstdint>

namespace lumeroth {

namespace picture_type {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kBitmap = 1;
inline constexpr std::int16_t kMetafile = 2;
inline constexpr std::int16_t kIcon = 3;
}  // namespace picture_type

class Picture {
 public:
  Picture() = default;
  Picture(std::int16_t type, std::int32_t handle) : type_(type), handle_(handle) {}

  static Picture Icon(std::int32_t handle) { return Picture(picture_type::kIcon, handle); }

  std::int16_t Type() const { return type_; }
  std::int32_t Handle() const { return handle_; }

 private:
  std::int16_t type_ = picture_type::kNone;
  std::int32_t handle_ = 0;
};

}  // namespace lumeroth
