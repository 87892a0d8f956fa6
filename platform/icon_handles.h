// Icons the program draws itself, and the platform's handles for them. An icon is a 32x32
// and a 16x16 image in the 16-colour palette below; the toolkit turns it into a real icon and
// names it by a 32-bit handle, which is what the notification record carries.
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace lumeroth {

// The classic 16-colour palette, by index, as 0xRRGGBB; kTransparent shows what lies behind.
namespace icon_colour {
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kMaroon = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kOlive = 3;
inline constexpr std::uint8_t kNavy = 4;
inline constexpr std::uint8_t kPurple = 5;
inline constexpr std::uint8_t kTeal = 6;
inline constexpr std::uint8_t kSilver = 7;
inline constexpr std::uint8_t kGrey = 8;
inline constexpr std::uint8_t kRed = 9;
inline constexpr std::uint8_t kLime = 10;
inline constexpr std::uint8_t kYellow = 11;
inline constexpr std::uint8_t kBlue = 12;
inline constexpr std::uint8_t kFuchsia = 13;
inline constexpr std::uint8_t kAqua = 14;
inline constexpr std::uint8_t kWhite = 15;
inline constexpr std::uint8_t kTransparent = 16;
}  // namespace icon_colour

inline constexpr std::array<std::uint32_t, 16> kIconPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

template <int Size>
struct IconBitmap {
  static constexpr int kSize = Size;
  // Row by row from the top, x fastest: pixel (x, y) is element y * Size + x.
  std::array<std::uint8_t, static_cast<std::size_t>(Size) * Size> pixels{};

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * Size + x)]; }
  void Put(int x, int y, std::uint8_t colour) {
    pixels[static_cast<std::size_t>(y * Size + x)] = colour;
  }
};

struct IconImage {
  IconBitmap<32> large;
  IconBitmap<16> small;
};

class IconHandles {
 public:
  virtual ~IconHandles() = default;

  // Makes a platform icon of `image` and returns its non-zero handle.
  virtual std::int32_t CreateIcon(const IconImage& image) = 0;
  // Frees an icon made by CreateIcon; the handle is not used again.
  virtual void DestroyIcon(std::int32_t handle) = 0;
};

// Icon handles for a toolkit whose icons are its own objects (made from the image by Make):
// numbered from 1 in a table, each found again by its handle.
template <typename Icon>
class IconHandleTable : public IconHandles {
 public:
  std::int32_t CreateIcon(const IconImage& image) override {
    const std::int32_t handle = next_++;
    icons_.emplace(handle, Make(image));
    return handle;
  }
  void DestroyIcon(std::int32_t handle) override { icons_.erase(handle); }
  // The icon behind a handle, or nullptr for a handle that names none.
  const Icon* Find(std::int32_t handle) const {
    const auto found = icons_.find(handle);
    return found == icons_.end() ? nullptr : &found->second;
  }

 protected:
  virtual Icon Make(const IconImage& image) const = 0;

 private:
  std::map<std::int32_t, Icon> icons_;
  std::int32_t next_ = 1;
};

}  // namespace lumeroth
