// The desktop toolkit's side of the shell's seams, on Qt Widgets: the hidden main window and
// its timer, icon handles, the notification area, the popup menu, message boxes and the
// shell's opener. Each only renders and forwards; every decision stays in the shell.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/box_log.h"
#include "platform/icon_handles.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/notify_icon.h"
#include "platform/popup_menu.h"
#include "platform/shell_open.h"
#include "platform/timer.h"

class QMenu;
class QMessageBox;

namespace lumeroth::qt {

// One of the program's 16-colour bitmaps as an image with an alpha channel.
template <int Size>
QImage ToImage(const IconBitmap<Size>& bitmap);
// Both sizes of an icon as one QIcon.
QIcon ToIcon(const IconImage& image);

// The screen's horizontal logical resolution, or 96 where there is no screen.
std::int32_t ScreenDpiX();

// tmrOneSecond: a QTimer running from construction at the initial interval.
class QtTimer : public Timer {
 public:
  explicit QtTimer(std::function<void()> onTick);
  void SetInterval(std::int32_t milliseconds) override;
  std::int32_t Interval() const override { return interval_; }
  // QTimer keeps its interval as a signed 32-bit count of milliseconds.
  std::int32_t MaximumInterval() const override { return 0x7FFFFFFF; }

  const QTimer& Timer() const { return timer_; }

 private:
  QTimer timer_;
  std::int32_t interval_ = kInitialTimerInterval;
};

// The hidden window frmMain: never shown, so it needs no widget; destroying it ends the
// event loop (and every nested one, a menu or a box that is open).
class QtMainWindow : public MainWindow {
 public:
  explicit QtMainWindow(std::int32_t dpiX) : dpiX_(dpiX) {}
  std::int32_t hWnd() const override { return 1; }
  std::int32_t LogicalDpiX() const override { return dpiX_; }
  void SetWindowStateNormal() override {}
  void SetForegroundWindow() override {}
  void Destroy() override;
  void EndModalLoops() override {
    if (endModalLoops_) endModalLoops_();
  }
  // What ends the open boxes and menu: the front end's boxes and menu.
  void OnEndModalLoops(std::function<void()> end) { endModalLoops_ = std::move(end); }

  bool Destroyed() const { return destroyed_; }

 private:
  std::int32_t dpiX_;
  bool destroyed_ = false;
  std::function<void()> endModalLoops_;
};

class QtIconHandles : public IconHandleTable<QIcon> {
 protected:
  QIcon Make(const IconImage& image) const override { return ToIcon(image); }
};

// What the notification area shows, for windows that stand in when there is no tray.
struct TrayState {
  bool shown = false;
  QIcon icon;
  std::string tip;
};

// The notification record decoded into a QSystemTrayIcon. The icon's left double-click and
// right click come back as the mouse event numbers the shell decodes.
class QtNotifyIcon : public NotifyIcon {
 public:
  QtNotifyIcon(const QtIconHandles& handles, std::function<void(std::uint16_t)> callback);
  ~QtNotifyIcon() override;
  std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) override;

  const TrayState& State() const { return state_; }
  // Runs after every change of the state.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }
  // The icon in the notification area, or nullptr before it is added and after it is deleted.
  QSystemTrayIcon* TrayIcon() const { return icon_.get(); }
  // Whether the tray menu is open: a click on the icon then only closes it.
  void MenuOpen(std::function<bool()> open) { menuOpen_ = std::move(open); }
  // What Qt reports as the icon's context click, as the shell gets it: on the right button's
  // release (Qt reports the press), or at once when no button is down (a tray host that
  // asks for the menu itself).
  void ContextClicked();

 private:
  // Watches the mouse for the whole program: which press closed the menu (Qt may deliver
  // that press again to the icon once the menu has gone), and the right button's release
  // after the press Qt reported.
  class MouseWatch : public QObject {
   public:
    explicit MouseWatch(QtNotifyIcon& icon) : icon_(icon) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    QtNotifyIcon& icon_;
  };

  const QtIconHandles& handles_;
  std::function<void(std::uint16_t)> callback_;
  NotifyIconState records_;
  TrayState state_;
  std::function<void()> changed_;
  std::function<bool()> menuOpen_;
  MouseWatch mouseWatch_{*this};
  bool awaitingRelease_ = false;
  std::uint64_t lastPressTime_ = ~std::uint64_t{0};
  bool pressClosedMenu_ = false;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

// A QMenu at the cursor; its exec() runs a nested event loop, so ticks go on.
class QtPopupMenu : public PopupMenu {
 public:
  std::int32_t Popup(std::span<const MenuItem> items, std::int32_t defaultId) override;
  // Closes the open menu, as a click elsewhere would.
  void Dismiss();
  bool IsOpen() const { return open_ != nullptr; }

 private:
  QMenu* open_ = nullptr;
};

// Application-modal QMessageBox; exec() runs a nested event loop, so ticks go on.
class QtMessageBoxes : public MessageBoxes {
 public:
  // `unattended`: nobody can see a box (the offscreen platform of a scripted run, or the
  // program is ending), so each is written to standard error instead and counts as dismissed.
  // There they go to the box log.
  explicit QtMessageBoxes(bool unattended = false) : unattended_(unattended) {}

  void SetUnattended(bool unattended) { unattended_ = unattended; }
  // Nobody may be there to answer: the open boxes end as if OK was pressed, and later ones
  // go to standard error.
  void EndOpen();
  void Show(std::string_view text, std::string_view title, MessageButtons buttons,
            MessageIcon icon) override;
  BoxLog log;

 private:
  bool unattended_;
  std::vector<QMessageBox*> open_;
};

// The desktop's handler for the address, through QDesktopServices.
class QtShellOpen : public ShellOpen {
 public:
  bool OpenDocument(std::string_view address) override;
};

}  // namespace lumeroth::qt
