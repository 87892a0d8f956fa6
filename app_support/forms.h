// The program's loaded windows, in the order they were loaded, so shutdown can close every
// one of them.
#pragma once

#include <vector>

namespace lumeroth {

class Form {
 public:
  virtual ~Form() = default;
  // Unloads the window; a window that is not loaded, or is already unloading, is left alone.
  virtual void Unload() = 0;
};

class Forms {
 public:
  // A form joins the collection when it loads and leaves it when it unloads.
  void Add(Form& form);
  void Remove(Form& form);
  bool Contains(const Form& form) const;
  std::size_t Count() const { return loaded_.size(); }

  // Unloads every window still loaded, in the order of the collection, and forgets it.
  void UnloadAllForms();

 private:
  std::vector<Form*> loaded_;
};

}  // namespace lumeroth
