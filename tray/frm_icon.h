// The hidden holder of the tray pictures: the six CPU-level images and its own icon. It loads
// the first time a picture is asked for, making the platform icons, and frees them on unload.
#pragma once

#include <array>
#include <cstdint>

#include "app_support/forms.h"
#include "monitor/system_info.h"
#include "platform/icon_handles.h"
#include "tray/picture.h"

namespace lumeroth {

class modSystemTray;

class frmIcon : public Form {
 public:
  static constexpr std::int16_t kLevels = 6;

  frmIcon(IconHandles& handles, Forms& forms);
  ~frmIcon() override;
  frmIcon(const frmIcon&) = delete;
  frmIcon& operator=(const frmIcon&) = delete;

  // The picture of level image `iIndex` (0..5); other indices raise failure 9.
  Picture imgVFD(std::int16_t iIndex);
  // The holder's own icon.
  Picture Icon();

  // The holder's own image, for front ends that draw it.
  const IconImage& OwnIcon() const { return ownImage_; }

  bool Loaded() const { return loaded_; }
  void Unload() override;

 private:
  void Load();

  IconHandles& handles_;
  Forms& forms_;
  std::array<IconImage, kLevels> levelImages_;
  IconImage ownImage_;
  bool loaded_ = false;
  std::array<std::int32_t, kLevels> levelHandles_{};
  std::int32_t ownHandle_ = 0;
};

// The composer's way into the tray: the picture of level image iLevel.
class TrayLevelIcons : public LevelIconTray {
 public:
  TrayLevelIcons(modSystemTray& tray, frmIcon& icons) : tray_(tray), icons_(icons) {}
  void TrayChangeIcon(std::int16_t iLevel) override;

 private:
  modSystemTray& tray_;
  frmIcon& icons_;
};

}  // namespace lumeroth
