/*
 * Keeps at most one window per dialog: Show builds or raises it, and Unload destroys it, doing
 * nothing when none is open.
 */
#include "dialogs/modeless_dialog.h"

#include "app_support/failure_report.h"

namespace lumeroth {

ModelessDialog::ModelessDialog(DialogToolkit& toolkit, MessageBoxes& boxes, Forms& forms,
                               std::string_view okButton)
    : toolkit_(toolkit), boxes_(boxes), forms_(forms), okButton_(okButton) {}

ModelessDialog::~ModelessDialog() {
  ModelessDialog::Unload();
}

void ModelessDialog::Show() {
  if (window_) {
    window_->BringToFront();
    return;
  }
  window_ = toolkit_.CreateDialogWindow(BuildLayout(), *this);
  forms_.Add(*this);
  // Runs after window_ is set, because filling the controls goes through Window(), which is null
  // until then.
  Form_Load();
  window_->Show();
}

void ModelessDialog::Unload() {
  if (!window_) return;
  forms_.Remove(*this);
  window_.reset();
}

void ModelessDialog::Activated() {
  RunHandler(boxes_, [&] {
    if (window_) window_->SetFocus(okButton_);
  });
}

}  // namespace lumeroth
