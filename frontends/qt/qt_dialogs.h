// Modeless dialogs on Qt Widgets, laid out from the program's description: every control at
// its twips rectangle converted to pixels at the screen's logical resolution, in the fonts,
// colours and focus order described. Each user action is forwarded as the dialog event the
// program handles; the close box is only reported.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog_toolkit.h"

namespace lumeroth::qt {

// Twips to whole pixels at `dpi` logical dots per inch, rounded to the nearest.
int TwipsToPixels(std::int32_t twips, std::int32_t dpi);

class QtDialog;

class QtDialogToolkit : public DialogToolkit {
 public:
  explicit QtDialogToolkit(std::int32_t dpi) : dpi_(dpi) {}
  std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogSpec& layout,
                                                   DialogEvents& events) override;

  std::int32_t Dpi() const { return dpi_; }
  // The dialog of the program that was active last: activation counts only when it moves
  // between the program's dialogs, not back from a message box or another program.
  QtDialog* lastActive = nullptr;

 private:
  std::int32_t dpi_;
};

class QtDialog : public DialogWindow {
 public:
  QtDialog(QtDialogToolkit& toolkit, const DialogSpec& layout, DialogEvents& events);
  ~QtDialog() override;

  void Show() override;
  void BringToFront() override;
  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  std::int16_t CheckState(std::string_view control) const override;
  void SetCheckState(std::string_view control, std::int16_t state) override;
  void SetFocus(std::string_view control) override;

  // The top-level window and a control by name (tests, screenshots).
  QWidget* Window() const { return window_; }
  QWidget* Control(std::string_view name) const;

  // From the window's event filter.
  bool Filter(QObject* watched, QEvent* event);

 private:
  void Build(const DialogSpec& layout);

  QtDialogToolkit& toolkit_;
  DialogEvents* events_;
  QPointer<QWidget> window_;
  std::map<std::string, QPointer<QWidget>, std::less<>> controls_;
  std::map<QObject*, std::string> names_;
  // Shared with the handlers that run events: false once the window is destroyed.
  std::shared_ptr<bool> alive_;
  // Focus losses, told once the focus has settled (see Filter).
  QTimer deferred_;
  std::vector<std::string> lostFocus_;
};

}  // namespace lumeroth::qt
