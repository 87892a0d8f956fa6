#include "frontends/qt/qt_toolkit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFont>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "shell/tray_menu.h"

namespace lumeroth::qt {
namespace {

QString FromText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

template <int Size>
QImage ToImage(const IconBitmap<Size>& bitmap) {
  QImage image(Size, Size, QImage::Format_ARGB32);
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const std::uint8_t colour = bitmap.At(x, y);
      image.setPixel(x, y, colour < kIconPalette.size() ? 0xFF000000u | kIconPalette[colour] : 0u);
    }
  }
  return image;
}

template QImage ToImage<16>(const IconBitmap<16>&);
template QImage ToImage<32>(const IconBitmap<32>&);

QIcon ToIcon(const IconImage& image) {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(ToImage(image.small)));
  icon.addPixmap(QPixmap::fromImage(ToImage(image.large)));
  return icon;
}

std::int32_t ScreenDpiX() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  return std::max(1, static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchX())));
}

QtTimer::QtTimer(std::function<void()> onTick) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
  timer_.start(interval_);
}

void QtTimer::SetInterval(std::int32_t milliseconds) {
  interval_ = std::clamp(milliseconds, 1, MaximumInterval());
  timer_.start(interval_);  // the new period counts from now
}

void QtMainWindow::Destroy() {
  destroyed_ = true;
  // Outside any loop (start-up refused, a test driving the program) there is nothing to end,
  // and exit() would make the next loop, a box's or a menu's, return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

QtNotifyIcon::QtNotifyIcon(const QtIconHandles& handles,
                           std::function<void(std::uint16_t)> callback)
    : handles_(handles), callback_(std::move(callback)) {
  QCoreApplication::instance()->installEventFilter(&mouseWatch_);
}

QtNotifyIcon::~QtNotifyIcon() = default;

std::int32_t QtNotifyIcon::Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyRecord& record) {
  switch (records_.Apply(dwMessage, record)) {
    case NotifyIconState::Change::kRefused:
      return 0;
    case NotifyIconState::Change::kRemoved:
      state_.shown = false;
      // This may run inside the icon's own mouse event (Exit from its menu), and hiding the
      // icon destroys the window that event is for: it goes once the event has returned.
      if (icon_) icon_.release()->deleteLater();
      if (changed_) changed_();
      return 1;
    case NotifyIconState::Change::kShown:
      break;
  }
  state_.shown = true;
  const QIcon* icon = handles_.Find(records_.IconHandle());
  state_.icon = icon != nullptr ? *icon : QIcon();
  state_.tip = records_.Tip();
  // Made even while the desktop has no tray: Qt docks it once a tray host appears.
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>();
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (reason == QSystemTrayIcon::DoubleClick)
                         callback_(tray_event::kLeftButtonDoubleClick);
                       if (reason == QSystemTrayIcon::Context) ContextClicked();
                     });
  }
  icon_->setIcon(state_.icon);
  icon_->setToolTip(FromText(state_.tip));
  icon_->show();
  if (changed_) changed_();
  return 1;
}

void QtNotifyIcon::ContextClicked() {
  const bool pressed = (QGuiApplication::mouseButtons() & Qt::RightButton) != 0;
  // The press that closes an open menu (a second click, a right double click) opens none.
  if ((menuOpen_ && menuOpen_()) || (pressed && pressClosedMenu_)) return;
  if (!pressed) {
    callback_(tray_event::kRightButtonUp);
    return;
  }
  awaitingRelease_ = true;
}

bool QtNotifyIcon::MouseWatch::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // A press delivered again keeps its time; only a new one is looked at afresh.
    const auto time = static_cast<QMouseEvent*>(event)->timestamp();
    if (time != icon_.lastPressTime_) {
      icon_.lastPressTime_ = time;
      icon_.pressClosedMenu_ = icon_.menuOpen_ && icon_.menuOpen_();
    }
  } else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
             icon_.awaitingRelease_) {
    icon_.awaitingRelease_ = false;
    icon_.callback_(tray_event::kRightButtonUp);
  }
  return false;
}

namespace {

// The menu opens under the pointer when the icon sits at the screen's edge, so a second right
// click on the icon lands on an item: the right button only closes the menu, it chooses
// nothing.
class RightButtonCloses : public QObject {
 public:
  explicit RightButtonCloses(QMenu& menu) : menu_(menu) {}
  bool eventFilter(QObject*, QEvent* event) override {
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((!press && event->type() != QEvent::MouseButtonRelease) ||
        static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) {
      return false;
    }
    if (press) menu_.close();
    return true;
  }

 private:
  QMenu& menu_;
};

}  // namespace

std::int32_t QtPopupMenu::Popup(std::span<const MenuItem> items, std::int32_t defaultId) {
  QMenu menu;
  RightButtonCloses rightButton(menu);
  menu.installEventFilter(&rightButton);
  std::vector<std::pair<QAction*, std::int32_t>> actions;
  for (const MenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(FromText(item.caption));
    action->setEnabled(item.enabled);
    if (item.id == defaultId) menu.setDefaultAction(action);  // drawn bold
    actions.emplace_back(action, item.id);
  }
  // A menu opened from the tray is dismissed by a click anywhere else, like any popup.
  QMenu* outer = std::exchange(open_, &menu);
  const QAction* chosen = menu.exec(QCursor::pos());
  open_ = outer;
  for (const auto& [action, id] : actions) {
    if (action == chosen) return id;
  }
  return 0;
}

void QtPopupMenu::Dismiss() {
  if (open_ != nullptr) open_->close();
}

void QtMessageBoxes::EndOpen() {
  unattended_ = true;
  for (QMessageBox* box : open_) box->done(QMessageBox::Ok);
}

void QtMessageBoxes::Show(std::string_view text, std::string_view title, MessageButtons,
                          MessageIcon icon) {
  if (unattended_) {
    std::string line = "[" + std::string(title) + "] " + std::string(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    log.Write(line);
    return;
  }
  const QMessageBox::Icon symbol = icon == MessageIcon::kError         ? QMessageBox::Critical
                                   : icon == MessageIcon::kExclamation ? QMessageBox::Warning
                                   : icon == MessageIcon::kInformation ? QMessageBox::Information
                                                                       : QMessageBox::NoIcon;
  QMessageBox box(symbol, FromText(title), FromText(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  open_.push_back(&box);
  box.exec();
  open_.pop_back();
}

bool QtShellOpen::OpenDocument(std::string_view address) {
  return QDesktopServices::openUrl(QUrl(FromText(address)));
}

}  // namespace lumeroth::qt
