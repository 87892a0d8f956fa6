/*
 * Makes icon handles from the level images and the holder's own image on first request, and hands
 * them out wrapped as pictures. Both picture getters go through Load, so a request after Unload
 * makes new handles. TrayLevelIcons passes a level's picture on to the tray.
 */
#include "tray/frm_icon.h"

#include "app_support/icon_images.h"
#include "platform/failure.h"
#include "tray/system_tray.h"

namespace lumeroth {
namespace {

void CheckLevel(std::int16_t iIndex) {
  if (iIndex < 0 || iIndex >= frmIcon::kLevels) RaiseIndexOutOfRange();
}

}  // namespace

frmIcon::frmIcon(IconHandles& handles, Forms& forms)
    : handles_(handles), forms_(forms), ownImage_(HolderIcon()) {
  for (std::int16_t i = 0; i < kLevels; ++i) {
    levelImages_[static_cast<std::size_t>(i)] = LevelMeterIcon(i);
  }
}

frmIcon::~frmIcon() {
  // The qualified call names this class's Unload outright, since virtual dispatch in a destructor
  // goes no further down than this class.
  frmIcon::Unload();
}

void frmIcon::Load() {
  if (loaded_) return;
  for (std::size_t i = 0; i < levelImages_.size(); ++i) {
    levelHandles_[i] = handles_.CreateIcon(levelImages_[i]);
  }
  ownHandle_ = handles_.CreateIcon(ownImage_);
  loaded_ = true;
  forms_.Add(*this);
}

void frmIcon::Unload() {
  if (!loaded_) return;
  // Cleared before the form is removed, so a nested Unload returns at once and no handle is
  // destroyed twice.
  loaded_ = false;
  forms_.Remove(*this);
  for (std::int32_t& handle : levelHandles_) {
    handles_.DestroyIcon(handle);
    handle = 0;
  }
  handles_.DestroyIcon(ownHandle_);
  ownHandle_ = 0;
}

Picture frmIcon::imgVFD(std::int16_t iIndex) {
  // Checked before Load, so a bad index raises without creating any handles.
  CheckLevel(iIndex);
  Load();
  return Picture::Icon(levelHandles_[static_cast<std::size_t>(iIndex)]);
}

Picture frmIcon::Icon() {
  Load();
  return Picture::Icon(ownHandle_);
}

void TrayLevelIcons::TrayChangeIcon(std::int16_t iLevel) {
  tray_.TrayChangeIcon(icons_.imgVFD(iLevel));
}

}  // namespace lumeroth
