#include "frontends/qt/display_window.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/tray_menu.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::qt {
namespace {

// The blue-green of a vacuum fluorescent dot at full brightness, and of an unlit dot's grid.
constexpr std::uint32_t kVfdLit = 0x3CFFD2;
// Without an alpha byte, like the lit colour; paintEvent adds 0xFF000000 to both.
constexpr QRgb kUnlitDot = 0x0C1A17;
constexpr int kPictureMargin = 8;

// An empty callback is allowed and the click is then dropped.
void Deliver(const TrayClicks& clicks, std::uint16_t event) {
  if (clicks.callback) clicks.callback(event);
}

}  // namespace

std::uint32_t LitColour(int brightness) {
  // The module dims in 16 steps; the darkest is still clearly readable.
  const int level = std::clamp(brightness, 0, 15);
  auto channel = [level](std::uint32_t full) {
    // Level 15 gives 20/20, the full colour, and level 0 gives 5/20, a quarter of it: 0x3CFFD2
    // becomes 0x0F3F34, each channel rounded down.
    return full * static_cast<std::uint32_t>(5 + level) / 20u;
  };
  return channel(kVfdLit >> 16 & 0xFFu) << 16 | channel(kVfdLit >> 8 & 0xFFu) << 8 |
         channel(kVfdLit & 0xFFu);
}

DisplayPicture::DisplayPicture(const VirtualDisplay& display, QWidget* parent)
    : QWidget(parent), display_(display) {
  // Room for one pixel per dot plus the margins. Scale() never goes below 1, so a smaller widget
  // would make paintEvent write outside its image.
  setMinimumSize(PixelBuffer::kWidth + 2 * kPictureMargin,
                 PixelBuffer::kHeight + 2 * kPictureMargin);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Qt no longer clears the background first, so paintEvent has to cover the whole widget; its
  // black fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int DisplayPicture::Scale() const {
  // Whole-number division keeps the dots equal in size, and the tighter direction decides, so the
  // picture fits both ways.
  return std::max(1, std::min((width() - 2 * kPictureMargin) / PixelBuffer::kWidth,
                              (height() - 2 * kPictureMargin) / PixelBuffer::kHeight));
}

QSize DisplayPicture::sizeHint() const {
  return {PixelBuffer::kWidth * kDefaultScale + 2 * kPictureMargin,
          PixelBuffer::kHeight * kDefaultScale + 2 * kPictureMargin};
}

void DisplayPicture::paintEvent(QPaintEvent*) {
  // The dots are written straight into an image of the widget's size and that is drawn in one
  // go: a rectangle call per dot costs several times as much, every frame.
  if (frame_.size() != size()) frame_ = QImage(size(), QImage::Format_RGB32);
  frame_.fill(Qt::black);
  if (display_.On()) {  // a module that is off shows nothing at all
    const int scale = Scale();
    const int left = (width() - PixelBuffer::kWidth * scale) / 2;
    const int top = (height() - PixelBuffer::kHeight * scale) / 2;
    // From 3x up each dot stands apart from its neighbours, as on the glass.
    const int dot = scale >= 3 ? scale - 1 : scale;
    const auto lit = static_cast<QRgb>(0xFF000000u | LitColour(display_.Brightness()));
    const QRgb unlit = 0xFF000000u | kUnlitDot;
    // One entry per dot, row after row, hence the index y * kWidth + x below.
    const auto& pixels = display_.Picture().Pixels();
    for (int y = 0; y < PixelBuffer::kHeight; ++y) {
      for (int row = 0; row < dot; ++row) {
        // The cast relies on Format_RGB32, which stores each pixel as one 32-bit QRgb. At scale 4
        // a dot fills 3 rows and 3 columns, and the fourth of each keeps the black of the fill.
        auto* line = reinterpret_cast<QRgb*>(frame_.scanLine(top + y * scale + row)) + left;
        for (int x = 0; x < PixelBuffer::kWidth; ++x) {
          const bool on = pixels[static_cast<std::size_t>(y * PixelBuffer::kWidth + x)] != 0;
          std::fill_n(line + x * scale, dot, on ? lit : unlit);
        }
      }
    }
  }
  QPainter(this).drawImage(0, 0, frame_);
}

VirtualDisplayWindow::VirtualDisplayWindow(const VirtualDisplay& display, TrayClicks clicks)
    : display_(display), clicks_(std::move(clicks)) {
  setWindowTitle("Lumeroth virtual display");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window owns both children through Qt's parent link, so the plain pointers need no delete.
  picture_ = new DisplayPicture(display, this);
  status_ = new QLabel(this);
  status_->setContentsMargins(6, 3, 6, 3);
  status_->setTextFormat(Qt::PlainText);
  // The stretch of 1 gives the picture the extra height when the window grows; the status line
  // keeps its own.
  layout->addWidget(picture_, 1);
  layout->addWidget(status_);
  setToolTip("Right click: the tray menu. Double click: About.");
  // Comes last because it uses both the picture and the label.
  Refresh();
}

void VirtualDisplayWindow::Refresh() {
  QString status = display_.On() ? QString("Module on, brightness %1").arg(display_.Brightness())
                                 : QString("Module off");
  if (display_.ViolationCount() > 0) {
    // The first violation is shown rather than the latest, as later ones may just follow from it.
    // front() needs a list that is not empty whenever the count is above zero.
    status += QString("    Wire: %1 protocol violation(s), first: %2")
                  .arg(display_.ViolationCount())
                  .arg(QString::fromStdString(display_.Violations().front()));
  }
  status_->setText(status);
  // Schedules the repaint instead of painting now, so several calls before the event loop runs
  // cost one frame.
  picture_->update();
}

void VirtualDisplayWindow::TrayChanged(const TrayState& tray) {
  // A null icon leaves the present one in place.
  if (!tray.icon.isNull()) setWindowIcon(tray.icon);
}

void VirtualDisplayWindow::mousePressEvent(QMouseEvent* event) {
  // The press is taken but starts nothing: the menu waits for the button's release.
  event->accept();
}

void VirtualDisplayWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) Deliver(clicks_, tray_event::kRightButtonUp);
}

void VirtualDisplayWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Deliver(clicks_, tray_event::kLeftButtonDoubleClick);
}

void VirtualDisplayWindow::closeEvent(QCloseEvent* event) {
  // The window is the module for whoever has none; closing it ends the program as Exit does.
  event->ignore();
  // The event is already ignored, so without a callback the close box does nothing and the window
  // stays.
  if (clicks_.close) clicks_.close();
}

// The hint is fixed text; the icon stays blank until TrayChanged brings one.
TrayStandIn::TrayStandIn(TrayClicks clicks) : clicks_(std::move(clicks)) {
  setWindowTitle("Lumeroth");
  auto* layout = new QHBoxLayout(this);
  icon_ = new QLabel(this);
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::PlainText);
  text_->setText(
      "There is no system tray on this desktop.\n"
      "Right click here for the tray menu, double click for About.");
  layout->addWidget(icon_);
  layout->addWidget(text_, 1);
}

void TrayStandIn::TrayChanged(const TrayState& tray) {
  // Without an image the old icon and the old tip both stay.
  if (tray.icon.isNull()) return;
  setWindowIcon(tray.icon);
  icon_->setPixmap(tray.icon.pixmap(32, 32));
  icon_->setToolTip(QString::fromStdString(tray.tip));
}

void TrayStandIn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) Deliver(clicks_, tray_event::kRightButtonUp);
}

void TrayStandIn::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Deliver(clicks_, tray_event::kLeftButtonDoubleClick);
}

void TrayStandIn::closeEvent(QCloseEvent* event) {
  event->ignore();
  // As in the display window, the owner decides what closing means; this window does not hide
  // itself.
  if (clicks_.close) clicks_.close();
}

}  // namespace lumeroth::qt
