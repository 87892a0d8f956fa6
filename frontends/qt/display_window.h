// The windows the desktop program shows of its own: the virtual display (the module's dots as
// a VFD lights them, with a status line of what the decoder saw on the wire), and, where the
// desktop has no notification area and there is no virtual display to show, a small window
// standing in for the tray icon. Both take the tray icon's clicks: a right click opens the
// tray menu, a left double-click the About box.
#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "frontends/qt/qt_toolkit.h"

namespace lumeroth {
class VirtualDisplay;
}

namespace lumeroth::qt {

// The colour of a lit dot at `brightness` 0..15 (15 brightest), as 0xRRGGBB.
std::uint32_t LitColour(int brightness);

// The clicks of the tray icon, as the mouse event numbers the shell decodes, and the close.
struct TrayClicks {
  std::function<void(std::uint16_t)> callback;
  std::function<void()> close;  // the window's close box: the program ends, as Exit does
};

class DisplayPicture : public QWidget {
 public:
  static constexpr int kDefaultScale = 4;

  DisplayPicture(const VirtualDisplay& display, QWidget* parent);
  // The whole-number scale the picture is drawn at in the current size.
  int Scale() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const VirtualDisplay& display_;
  QImage frame_;
};

class VirtualDisplayWindow : public QWidget {
 public:
  VirtualDisplayWindow(const VirtualDisplay& display, TrayClicks clicks);

  // Redraws the picture and the status line; called when the module received a frame or a
  // command that changed what it shows.
  void Refresh();
  // Shows what the tray icon shows (its image as the window icon, its tip).
  void TrayChanged(const TrayState& tray);

  DisplayPicture& Picture() { return *picture_; }
  QString StatusText() const { return status_->text(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  const VirtualDisplay& display_;
  TrayClicks clicks_;
  DisplayPicture* picture_;
  QLabel* status_;
};

// The tray icon in a window of its own: its image and tip, and what to do with it.
class TrayStandIn : public QWidget {
 public:
  explicit TrayStandIn(TrayClicks clicks);
  void TrayChanged(const TrayState& tray);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TrayClicks clicks_;
  QLabel* icon_;
  QLabel* text_;
};

}  // namespace lumeroth::qt
