/*
 * Builds real Qt windows from dialog descriptions and reports what the user does in them through
 * DialogEvents, with controls known by name. Build creates the widgets and fills two maps, name to
 * widget for the calls from the program and widget to name for the events from Qt. Button clicks
 * arrive by signal; close, activation, link clicks, keys and lost focus arrive through the event
 * filter. A handler may destroy the dialog while its event is still running, so a shared flag
 * tells the code on the stack and the leftover widgets whether the dialog still exists.
 */
#include "frontends/qt/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "frontends/qt/qt_toolkit.h"

namespace lumeroth::qt {
namespace {

constexpr int kBackspace = 8;
constexpr double kDefaultPoints = 8.0;  // the classic dialog font's size
constexpr char kDefaultFace[] = "MS Sans Serif";

QString FromText(std::string_view text) {
  // The length is passed along because a string_view need not end in a zero.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The named face when the system has it, otherwise the nearest sans-serif at that size.
QFont DialogFont(const FontSpec& wanted) {
  QFont font;
  // The classic faces are rarely installed; the metric-compatible sans-serifs keep their
  // text within the same widths.
  font.setFamilies({FromText(wanted.face.empty() ? kDefaultFace : wanted.face), "Liberation Sans",
                    "Arimo", "Arial"});
  // Used by Qt's font matching when none of the listed families is installed.
  font.setStyleHint(QFont::SansSerif);
  // A size of zero or less means the description gave none.
  font.setPointSizeF(wanted.points > 0 ? wanted.points : kDefaultPoints);
  font.setBold(wanted.bold);
  font.setUnderline(wanted.underline);
  return font;
}

// Watches the window and its controls for the events the program hears about.
class EventFilter : public QObject {
 public:
  // The filter is a child of the window, which outlives the dialog until its deferred deletion. It
  // therefore shares the flag and tests it before touching the dialog reference.
  EventFilter(QtDialog& dialog, std::shared_ptr<bool> alive, QObject* parent)
      : QObject(parent), dialog_(dialog), alive_(std::move(alive)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    return *alive_ && dialog_.Filter(watched, event);
  }

 private:
  QtDialog& dialog_;
  std::shared_ptr<bool> alive_;
};

}  // namespace

int TwipsToPixels(std::int32_t twips, std::int32_t dpi) {
  // A twip is 1/1440 inch. At 96 dpi, 15 twips make one pixel and 100 twips make 6.67, rounded to
  // 7. Multiplying as double keeps large values from overflowing.
  return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

std::unique_ptr<DialogWindow> QtDialogToolkit::CreateDialogWindow(const DialogSpec& layout,
                                                                  DialogEvents& events) {
  // The dialog keeps references to the toolkit and the events, so both must outlive it.
  return std::make_unique<QtDialog>(*this, layout, events);
}

QtDialog::QtDialog(QtDialogToolkit& toolkit, const DialogSpec& layout, DialogEvents& events)
    : toolkit_(toolkit), events_(&events), alive_(std::make_shared<bool>(true)) {
  deferred_.setSingleShot(true);
  // A zero interval fires once control is back in the event loop, after the event that moved the
  // focus has been handled.
  deferred_.setInterval(0);
  QObject::connect(&deferred_, &QTimer::timeout, [this] {
    // The local copy keeps the flag readable when a handler destroys the dialog; the loop tests it
    // before it looks at the queue, which would be gone too.
    const auto alive = alive_;
    while (*alive && !lostFocus_.empty()) {
      const std::string name = lostFocus_.front();
      // Removed before the handler runs, so a handler that starts an event loop of its own cannot
      // have the same name reported twice.
      lostFocus_.erase(lostFocus_.begin());
      events_->LostFocus(name);
    }
  });
  Build(layout);
}

QtDialog::~QtDialog() {
  *alive_ = false;
  events_ = nullptr;
  if (toolkit_.lastActive == this) toolkit_.lastActive = nullptr;
  // This may run inside one of the window's own events (OK's click), so the widgets go once
  // that event has returned.
  if (window_) {
    // Hidden at once, so the user sees it close without waiting for the deletion.
    window_->hide();
    window_->deleteLater();
  }
}

void QtDialog::Build(const DialogSpec& layout) {
  const std::int32_t dpi = toolkit_.Dpi();
  auto px = [dpi](std::int32_t twips) { return TwipsToPixels(twips, dpi); };

  window_ = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint);
  window_->setWindowTitle(FromText(layout.caption));
  if (layout.icon != nullptr) window_->setWindowIcon(ToIcon(*layout.icon));
  window_->setFixedSize(px(layout.clientWidth), px(layout.clientHeight));
  // An empty description gives the default face at 8 points; controls without a font of their own
  // inherit it.
  window_->setFont(DialogFont({}));
  auto* filter = new EventFilter(*this, alive_, window_);
  window_->installEventFilter(filter);

  for (const ControlSpec& control : layout.controls) {
    QWidget* parent = window_;
    if (!control.parent.empty()) {
      // A parent must come before its children in the list. A name not found yet puts the control
      // on the window itself.
      if (const auto found = controls_.find(control.parent); found != controls_.end()) {
        parent = found->second;
      }
    }
    const QString caption = FromText(control.caption);
    const Qt::Alignment align =
        (control.align == TextAlign::kCentre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::kTabControl: {
        auto* tabs = new QTabWidget(parent);
        // The page is an empty filler for the tab's caption. Controls naming this parent become
        // children of the tab widget, not of the page, so their positions count from its corner.
        tabs->addTab(new QWidget, caption);
        widget = tabs;
        break;
      }
      case ControlKind::kFrame:
        widget = new QGroupBox(caption, parent);
        widget->setFocusPolicy(Qt::NoFocus);
        break;
      case ControlKind::kOptionButton: {
        auto* option = new QRadioButton(caption, parent);
        // Qt makes radio buttons with the same parent exclude each other, so the frame an option
        // sits in defines its group.
        option->setChecked(control.selected);
        widget = option;
        break;
      }
      case ControlKind::kLabel:
      case ControlKind::kLinkLabel: {
        auto* label = new QLabel(caption, parent);
        // Static text wraps within its width; a link stays on its one line.
        label->setWordWrap(control.kind == ControlKind::kLabel);
        label->setAlignment(align);
        // Plain text shows characters such as < as they are instead of reading them as markup.
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
      }
      case ControlKind::kTextBox:
        widget = new QLineEdit(caption, parent);
        break;
      case ControlKind::kCheckBox:
        widget = new QCheckBox(caption, parent);
        break;
      case ControlKind::kPushButton: {
        // No button is the default (Enter) one.
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        button->setDefault(false);
        widget = button;
        break;
      }
      case ControlKind::kPictureBox: {
        auto* picture = new QLabel(parent);
        if (control.picture != nullptr) {
          picture->setPixmap(QPixmap::fromImage(ToImage(control.picture->large)));
        }
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = picture;
        break;
      }
    }
    widget->setObjectName(FromText(control.name));
    // Position and size are relative to the parent and converted separately, each with its own
    // rounding.
    widget->setGeometry(px(control.rect.x), px(control.rect.y), px(control.rect.width),
                        px(control.rect.height));
    if (!control.font.face.empty() || control.font.points > 0 || control.font.bold ||
        control.font.underline) {
      // Replaces the inherited font as a whole: a description that sets just bold gets the default
      // face at 8 points, in bold.
      widget->setFont(DialogFont(control.font));
    }
    // Tests whether a colour was given, not its value, so black (0) counts as a colour.
    if (control.textColour) {
      QPalette palette = widget->palette();
      const QColor colour(static_cast<QRgb>(*control.textColour));
      // Labels draw with WindowText, buttons with ButtonText and text boxes with Text; setting all
      // three spares a choice by kind.
      palette.setColor(QPalette::WindowText, colour);
      palette.setColor(QPalette::ButtonText, colour);
      palette.setColor(QPalette::Text, colour);
      widget->setPalette(palette);
    }
    if (control.pointingHand) widget->setCursor(Qt::PointingHandCursor);
    // A left-aligned one-line label whose text the substitute font makes a little wider than
    // the classic face grows to the right rather than wrapping into a line nobody sees.
    if (auto* label = qobject_cast<QLabel*>(widget);
        label != nullptr && control.kind == ControlKind::kLabel &&
        control.align == TextAlign::kLeft &&
        widget->height() < 2 * widget->fontMetrics().height()) {
      // Wrapping goes off before sizeHint is asked, so the hint is the width of the unbroken line.
      // The control's font is already set by now, as the measurement needs, and max() never makes
      // the label narrower.
      label->setWordWrap(false);
      widget->resize(std::max(widget->width(), widget->sizeHint().width()), widget->height());
    }

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      const std::string name = control.name;
      const auto alive = alive_;
      // The name is copied because the description may be gone by the time of a click, and the
      // flag because the button can outlive the dialog.
      QObject::connect(button, &QAbstractButton::clicked, [this, alive, name] {
        if (*alive) events_->Click(name);
      });
    }
    // Other controls are not watched: a click on a plain label is not reported, and buttons have
    // their signal.
    if (control.kind == ControlKind::kLinkLabel || control.kind == ControlKind::kTextBox) {
      widget->installEventFilter(filter);
    }
    controls_[control.name] = widget;
    names_[widget] = control.name;
  }

  // The focus order as described; what it leaves out takes no focus from Tab.
  QWidget* previous = nullptr;
  for (const std::string& name : layout.focusOrder) {
    QWidget* widget = Control(name);
    if (widget == nullptr || widget->focusPolicy() == Qt::NoFocus) continue;
    // Links each control to the last one that qualified. For A, a frame, B, the frame is skipped
    // and Tab goes from A to B.
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

bool QtDialog::Filter(QObject* watched, QEvent* event) {
  const auto alive = alive_;
  if (watched == window_) {
    if (event->type() == QEvent::Close) {
      // The close box: the program decides; the window goes when it destroys it.
      event->ignore();
      // The handler may destroy this dialog, so nothing of it is used afterwards. Returning true
      // keeps Qt from handling the close itself.
      events_->CloseBox();
      return true;
    }
    if (event->type() == QEvent::WindowActivate && toolkit_.lastActive != this) {
      // Set before the call, so an activation during the handler is not reported again. Coming
      // back from another program to the same dialog is not reported either, since lastActive has
      // not changed.
      toolkit_.lastActive = this;
      events_->Activated();
    }
    return false;
  }
  const auto named = names_.find(watched);
  if (named == names_.end()) return false;
  // Copied out of the map, which goes with the dialog if the handler destroys it.
  const std::string name = named->second;

  if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched) != nullptr) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* label = static_cast<QLabel*>(watched);
    // Qt sends the release to the widget that was pressed, wherever the pointer is by then.
    // Letting go outside the label thus cancels the click.
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      events_->Click(name);
      return true;
    }
    return false;
  }

  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return false;
  if (event->type() == QEvent::FocusOut) {
    // Only a move to another control counts, not a box or another window taking over. The
    // program hears of it once the focus has settled, so a box it shows does not interrupt
    // the click that moved the focus.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      // Names queue in the order the focus left them, and one timer run delivers them all.
      lostFocus_.push_back(name);
      if (!deferred_.isActive()) deferred_.start();
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Left to Qt for moving the focus; otherwise they would reach the program as character 9.
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
  int code = 0;
  if (key->key() == Qt::Key_Backspace) {
    code = kBackspace;
  } else if (!key->text().isEmpty()) {
    const char16_t first = key->text().at(0).unicode();
    // The program gets a signed 16-bit code, so units above 0x7FFF, which would turn negative, are
    // announced as '?' (63). If the handler leaves that alone, the key goes on to Qt and types its
    // own character.
    code = first <= 0x7FFF ? first : '?';
  } else {
    return false;  // a key that types nothing (arrows, Delete, Home) edits as usual
  }
  auto keyAscii = static_cast<std::int16_t>(code);
  // The handler may change the code: zero cancels the key, another value replaces it.
  events_->KeyPress(name, keyAscii);
  // The key is swallowed both when it was cancelled and when the handler destroyed the dialog.
  if (!*alive || keyAscii == 0) return true;
  if (keyAscii == code) return false;
  // The handler put another character in its place.
  if (keyAscii == kBackspace) {
    edit->backspace();
  } else if (keyAscii >= 32) {
    // If the handler turns 'a' (97) into 'A' (65), the 'A' goes in at the cursor and the original
    // key is dropped. Replacement codes below 32 other than backspace insert nothing.
    edit->insert(QString(QChar(static_cast<char16_t>(keyAscii))));
  }
  return true;
}

void QtDialog::Show() {
  const QRect screen = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1024, 768);
  // On the 1024 by 768 fallback the centre is (511, 383); a 300 by 200 window has its own at (149,
  // 99) and lands at (362, 284).
  window_->move(screen.center() - window_->rect().center());
  window_->show();
  BringToFront();
  // Set before the report, so the activation Qt delivers later for this window finds it current
  // and is not reported a second time.
  toolkit_.lastActive = this;
  events_->Activated();
}

void QtDialog::BringToFront() {
  window_->raise();
  window_->activateWindow();
}

QWidget* QtDialog::Control(std::string_view name) const {
  const auto found = controls_.find(name);
  // Unknown names give null, which callers must expect; qobject_cast passes a null on as null.
  return found == controls_.end() ? nullptr : found->second.data();
}

std::string QtDialog::Text(std::string_view control) const {
  QWidget* widget = Control(control);
  // Stays empty for an unknown name or a control that has no text.
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    text = edit->text();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    text = button->text();
  } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
    text = frame->title();
  } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    text = tabs->tabText(0);
  }
  return text.toStdString();
}

void QtDialog::SetText(std::string_view control, std::string_view text) {
  // An unknown name changes nothing. Text set here causes no KeyPress, since that comes from key
  // events alone.
  QWidget* widget = Control(control);
  const QString value = FromText(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(value);
  } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
    frame->setTitle(value);
  } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    tabs->setTabText(0, value);
  }
}

std::int16_t QtDialog::CheckState(std::string_view control) const {
  const auto* box = qobject_cast<const QAbstractButton*>(Control(control));
  // The cast is to the common button class, so option buttons answer as well as check boxes.
  return box != nullptr && box->isChecked() ? 1 : 0;
}

void QtDialog::SetCheckState(std::string_view control, std::int16_t state) {
  // Values other than 1 clear the mark. setChecked does not emit clicked, so the program gets no
  // Click for its own change.
  if (auto* box = qobject_cast<QAbstractButton*>(Control(control))) box->setChecked(state == 1);
}

void QtDialog::SetFocus(std::string_view control) {
  // This reason passes the test in Filter, so a text box that loses the focus through this call is
  // reported like one the user left.
  if (QWidget* widget = Control(control)) widget->setFocus(Qt::OtherFocusReason);
}

}  // namespace lumeroth::qt
