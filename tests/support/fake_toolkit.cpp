/*
 * Carries out in memory what the program asks of its toolkit, and plays the user's part in
 * dialogs. CreateDialogWindow makes two objects: a FakeDialog, which the toolkit keeps and the
 * test handles, and a FakeDialogWindow, which the program owns and which writes into that dialog.
 * User actions on the FakeDialog go back to the program through events_, until the window's
 * destructor clears it. The toolkit must therefore outlive the windows it handed out.
 */
#include "tests/support/fake_toolkit.h"

#include <algorithm>

namespace lumeroth::fake {
namespace {

constexpr std::int16_t kBackspace = 8;

}  // namespace

void FakeTimer::SetInterval(std::int32_t milliseconds) {
  Log("SetInterval " + std::to_string(milliseconds));
  intervalsSet.push_back(milliseconds);
  // A refused interval stays on record in both lists but leaves interval_ as it was. With a
  // maximum of 65535, 65535 is set and 65536 is refused, as is 0.
  if (milliseconds < 1 || milliseconds > maximum_) {
    invalidIntervals.push_back(milliseconds);
    return;
  }
  interval_ = milliseconds;
}

std::int32_t RecordingNotifyIcon::Shell_NotifyIconA(std::uint32_t dwMessage,
                                                    const NotifyRecord& record) {
  Log("Shell_NotifyIconA " + std::to_string(dwMessage));
  calls.push_back({dwMessage, record});
  return result;
}

std::int32_t FakePopupMenu::Popup(std::span<const MenuItem> items, std::int32_t defaultId) {
  Log("Popup");
  popups.push_back({std::vector<MenuItem>(items.begin(), items.end()), defaultId});
  return choose ? choose(popups.back()) : 0;
}

// The program's side of a fake dialog.
class FakeDialogWindow : public DialogWindow {
 public:
  explicit FakeDialogWindow(FakeDialog& dialog) : dialog_(dialog) {}
  ~FakeDialogWindow() override {
    if (dialog_.log_) dialog_.log_->Add("DestroyDialog " + dialog_.layout.caption);
    dialog_.open = false;
    // From here on user actions find no events_ to call, so a closed dialog cannot reach a handler
    // that may be gone.
    dialog_.events_ = nullptr;
  }

  void Show() override {
    dialog_.shown = true;
    // Set directly and not through MoveFocus, so no control hears LostFocus for the first focus.
    if (!dialog_.layout.focusOrder.empty()) dialog_.focus = dialog_.layout.focusOrder.front();
    dialog_.Activate();
  }
  void BringToFront() override {
    ++dialog_.broughtToFront;
    dialog_.Activate();
  }
  std::string Text(std::string_view control) const override { return dialog_.Text(control); }
  void SetText(std::string_view control, std::string_view text) override {
    dialog_.texts[std::string(control)] = std::string(text);
  }
  std::int16_t CheckState(std::string_view control) const override {
    return dialog_.Check(control);
  }
  void SetCheckState(std::string_view control, std::int16_t state) override {
    dialog_.checks[std::string(control)] = state;
  }
  void SetFocus(std::string_view control) override { dialog_.MoveFocus(control); }

 private:
  FakeDialog& dialog_;
};

FakeDialog::FakeDialog(const DialogSpec& dialogSpec, DialogEvents& events, CallLog* log)
    : layout(dialogSpec), events_(&events), log_(log) {
  for (const ControlSpec& control : layout.controls) {
    texts[control.name] = control.caption;
    if (control.kind == ControlKind::kCheckBox) checks[control.name] = 0;
  }
}

const ControlSpec* FakeDialog::Control(std::string_view control) const {
  const auto found = std::find_if(layout.controls.begin(), layout.controls.end(),
                                  [&](const ControlSpec& c) { return c.name == control; });
  return found == layout.controls.end() ? nullptr : &*found;
}

const std::string& FakeDialog::Text(std::string_view control) const {
  static const std::string kNone;
  const auto found = texts.find(control);
  return found == texts.end() ? kNone : found->second;
}

std::int16_t FakeDialog::Check(std::string_view control) const {
  const auto found = checks.find(control);
  return found == checks.end() ? std::int16_t{0} : found->second;
}

void FakeDialog::MoveFocus(std::string_view control) {
  if (focus == control) return;
  // The focus changes before LostFocus runs, so a handler that sets it back has the last word.
  // `previous` is a copy because the next assignment overwrites the name it came from.
  const std::string previous = focus;
  focus = std::string(control);
  if (events_ && !previous.empty()) events_->LostFocus(previous);
}

void FakeDialog::Type(std::string_view control, std::string_view characters) {
  Focus(control);
  for (const char c : characters) {
    if (!events_) return;
    std::int16_t key = static_cast<unsigned char>(c);
    events_->KeyPress(control, key);
    // The handler may have rewritten key: 0 swallows the character, another code is stored in its
    // place. It may also have closed the dialog, and then the next round returns.
    if (!open || key == 0) continue;
    std::string& text = texts[std::string(control)];
    if (key == kBackspace) {
      if (!text.empty()) text.pop_back();
    } else {
      text += static_cast<char>(key);
    }
  }
}

std::int16_t FakeDialog::Filter(std::string_view control, std::int16_t keyAscii) {
  if (open && events_) events_->KeyPress(control, keyAscii);
  return keyAscii;
}

void FakeDialog::Paste(std::string_view control, std::string_view text) {
  if (!open) return;
  Focus(control);
  // Focus can run a LostFocus handler that closes the dialog, so `open` is looked at again.
  if (open) texts[std::string(control)] = std::string(text);
}

void FakeDialog::Focus(std::string_view control) {
  if (open) MoveFocus(control);
}

void FakeDialog::Click(std::string_view control) {
  if (!open) return;
  const ControlSpec* clicked = Control(control);
  // An unknown name, or a kind that takes no focus, still gets its Click event.
  if (clicked && TakesFocus(clicked->kind)) MoveFocus(control);
  if (events_) events_->Click(control);
}

void FakeDialog::Toggle(std::string_view control) {
  if (!open) return;
  std::int16_t& state = checks[std::string(control)];
  // 1 becomes 0 and anything else becomes 1. This comes before Click so the handler already sees
  // the new state.
  state = state == 1 ? std::int16_t{0} : std::int16_t{1};
  Click(control);
}

void FakeDialog::PressCloseBox() {
  if (events_) events_->CloseBox();
}

void FakeDialog::Activate() {
  if (events_) events_->Activated();
}

std::unique_ptr<DialogWindow> FakeDialogToolkit::CreateDialogWindow(const DialogSpec& layout,
                                                                    DialogEvents& events) {
  Log("CreateDialog " + layout.caption);
  // Held by pointer, so the window's reference stays good when the vector grows.
  dialogs.push_back(std::make_unique<FakeDialog>(layout, events, LogPointer()));
  return std::make_unique<FakeDialogWindow>(*dialogs.back());
}

FakeDialog* FakeDialogToolkit::Open(std::string_view caption) const {
  // Closed dialogs stay in the list, so the search goes from the newest back and skips them.
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
    if ((*it)->open && (*it)->layout.caption == caption) return it->get();
  }
  return nullptr;
}

int FakeDialogToolkit::OpenCount(std::string_view caption) const {
  return static_cast<int>(std::count_if(dialogs.begin(), dialogs.end(), [&](const auto& d) {
    return d->open && d->layout.caption == caption;
  }));
}

std::int32_t FakeIconHandles::CreateIcon(const IconImage& image) {
  // Handles count up and are not reused here, so a destroyed one is not mistaken for a later icon.
  const std::int32_t handle = nextHandle++;
  Log("CreateIcon " + std::to_string(handle));
  icons.emplace(handle, image);
  return handle;
}

void FakeIconHandles::DestroyIcon(std::int32_t handle) {
  Log("DestroyIcon " + std::to_string(handle));
  icons.erase(handle);
  // Recorded even when the handle was not in `icons`, so destroying it twice shows here as two
  // entries.
  destroyed.push_back(handle);
}

bool FakeInstanceCheck::PrevInstance() {
  Log("PrevInstance");
  return previous_;
}

std::string FakeEnvironment::AppPath() const {
  Log("AppPath");
  return appPath_;
}

bool RecordingShellOpen::OpenDocument(std::string_view address) {
  Log("OpenDocument " + std::string(address));
  opened.emplace_back(address);
  return result;
}

void FakeMainWindow::SetWindowStateNormal() {
  Log("SetWindowStateNormal");
  ++normalStates;
}

void FakeMainWindow::SetForegroundWindow() {
  Log("SetForegroundWindow");
  ++foregrounds;
}

void FakeMainWindow::Destroy() {
  Log("DestroyMainWindow");
  destroyed = true;
}

void FakeMainWindow::EndModalLoops() {
  Log("EndModalLoops");
  if (onEndModalLoops) onEndModalLoops();
}

}  // namespace lumeroth::fake
