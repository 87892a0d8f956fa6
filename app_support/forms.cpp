#include "app_support/forms.h"

#include <algorithm>

namespace lumeroth {

void Forms::Add(Form& form) {
  if (!Contains(form)) loaded_.push_back(&form);
}

void Forms::Remove(Form& form) {
  std::erase(loaded_, &form);
}

bool Forms::Contains(const Form& form) const {
  return std::find(loaded_.begin(), loaded_.end(), &form) != loaded_.end();
}

void Forms::UnloadAllForms() {
  // Unloading changes the collection (and a window being unloaded may be the one whose
  // unload is running now), so walk a copy taken at the start.
  const std::vector<Form*> snapshot = loaded_;
  for (Form* form : snapshot) {
    form->Unload();
    Remove(*form);
  }
}

}  // namespace lumeroth
