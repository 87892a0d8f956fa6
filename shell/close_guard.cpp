/*
 * Delays closing the program until the handlers in progress have returned. Dialog events pass
 * through the guard's Run, and boxes and menus count themselves in modalLoops_ while open.
 * RequestClose either closes at once or sets pending_ and has the main window end the open loops;
 * the Leave that brings handlers_ to zero then performs the close.
 */
#include "shell/close_guard.h"

#include "platform/main_window.h"

namespace lumeroth {
namespace {

// Counts a nested loop as open for exactly as long as it runs, even if it throws.
class LoopScope {
 public:
  explicit LoopScope(int& count) : count_(count) { ++count_; }
  ~LoopScope() { --count_; }
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;

 private:
  int& count_;
};

// A dialog's events, each as one handler of the program. The dialog may destroy its own
// window (and so this object) inside an event, so nothing of `this` is touched after it.
class GuardedEvents : public DialogEvents {
 public:
  GuardedEvents(CloseGuard& guard, DialogEvents& inner) : guard_(guard), inner_(inner) {}
  void Activated() override {
    // The lambda captures this local reference; naming inner_ inside it would reach through
    // `this`, which the event may have destroyed.
    DialogEvents& inner = inner_;
    guard_.Run([&] { inner.Activated(); });
  }
  void KeyPress(std::string_view control, std::int16_t& keyAscii) override {
    DialogEvents& inner = inner_;
    guard_.Run([&] { inner.KeyPress(control, keyAscii); });
  }
  void LostFocus(std::string_view control) override {
    DialogEvents& inner = inner_;
    guard_.Run([&] { inner.LostFocus(control); });
  }
  void Click(std::string_view control) override {
    DialogEvents& inner = inner_;
    guard_.Run([&] { inner.Click(control); });
  }
  void CloseBox() override {
    DialogEvents& inner = inner_;
    guard_.Run([&] { inner.CloseBox(); });
  }

 private:
  CloseGuard& guard_;
  DialogEvents& inner_;
};

// The toolkit's window with the guarded events it was built with; the window goes first.
class GuardedWindow : public DialogWindow {
 public:
  GuardedWindow(std::unique_ptr<GuardedEvents> events, DialogToolkit& toolkit,
                const DialogSpec& layout)
      : events_(std::move(events)), window_(toolkit.CreateDialogWindow(layout, *events_)) {}
  void Show() override { window_->Show(); }
  void BringToFront() override { window_->BringToFront(); }
  std::string Text(std::string_view control) const override { return window_->Text(control); }
  void SetText(std::string_view control, std::string_view text) override {
    window_->SetText(control, text);
  }
  std::int16_t CheckState(std::string_view control) const override {
    return window_->CheckState(control);
  }
  void SetCheckState(std::string_view control, std::int16_t state) override {
    window_->SetCheckState(control, state);
  }
  void SetFocus(std::string_view control) override { window_->SetFocus(control); }

 private:
  // The declaration order matters: events_ must exist before window_ is created with it, and
  // reverse destruction removes the window while its events are still alive.
  std::unique_ptr<GuardedEvents> events_;
  std::unique_ptr<DialogWindow> window_;
};

}  // namespace

CloseGuard::CloseGuard(MessageBoxes& boxes, PopupMenu& popupMenu, DialogToolkit& dialogs,
                       MainWindow& window)
    : window_(window),
      boxes_(*this, boxes),
      popupMenu_(*this, popupMenu),
      dialogs_(*this, dialogs) {}

// For example, a click handler showing a box gives handlers_ 1 and modalLoops_ 1. The request sets
// pending_ and ends the loops; once the box and the handler return, Leave reaches 0 and calls
// close_.
void CloseGuard::RequestClose() {
  if (handlers_ == 0) {
    if (close_) close_();
    return;
  }
  pending_ = true;
  if (modalLoops_ > 0) EndModalLoops();
}

void CloseGuard::Leave() {
  if (--handlers_ > 0 || !pending_) return;
  // Cleared before the call, so that a handler run and left inside close_ does not start a second
  // close.
  pending_ = false;
  if (close_) close_();
}

// Covers a box opened after the close was requested. If no loop was open then, RequestClose ended
// none, so the window is told now, before the new loop starts.
void CloseGuard::Opening() {
  if (pending_) EndModalLoops();
}

void CloseGuard::EndModalLoops() {
  // RequestClose and Opening can both arrive here for the same close; the flag keeps the window
  // from being told twice.
  if (modalEnded_) return;
  modalEnded_ = true;
  window_.EndModalLoops();
}

void CloseGuard::Boxes::Show(std::string_view text, std::string_view title, MessageButtons buttons,
                             MessageIcon icon) {
  guard_.Opening();
  const LoopScope open(guard_.modalLoops_);
  inner_.Show(text, title, buttons, icon);
}

void CloseGuard::Boxes::ShowKeyed(std::uint64_t key, std::string_view text, std::string_view title,
                                  MessageButtons buttons, MessageIcon icon) {
  guard_.Opening();
  const LoopScope open(guard_.modalLoops_);
  inner_.ShowKeyed(key, text, title, buttons, icon);
}

std::int32_t CloseGuard::Menu::Popup(std::span<const MenuItem> items, std::int32_t defaultId) {
  // Nothing is chosen from a menu once the program is closing.
  if (guard_.pending_) return 0;
  const LoopScope open(guard_.modalLoops_);
  return inner_.Popup(items, defaultId);
}

std::unique_ptr<DialogWindow> CloseGuard::Dialogs::CreateDialogWindow(const DialogSpec& layout,
                                                                      DialogEvents& events) {
  // The returned window owns the guarded wrapper but holds `events` only by reference, so the
  // dialog's handler must outlive the window.
  return std::make_unique<GuardedWindow>(std::make_unique<GuardedEvents>(guard_, events), inner_,
                                         layout);
}

}  // namespace lumeroth
