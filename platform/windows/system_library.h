// The system's libraries that Windows does not keep among its known DLLs (pdh, version,
// comctl32) are not imported by the program: an imported one is looked for beside the
// executable first, where anyone can leave a file of that name (a Downloads folder). They are
// loaded when first needed, from the system folder only.
#pragma once

#include <cstdint>

namespace lumeroth::windows_platform {

// Makes the system folder the only place a library is looked for by name from now on (the
// port-I/O driver names its folders itself). Called first thing in main; a system without
// SetDefaultDllDirectories (Windows 7 without its update) keeps its order, and the libraries
// below are still taken from the system folder by their full paths. False when it could not.
bool SearchSystemFolderOnly();

// `name` loaded from the system folder: with LOAD_LIBRARY_SEARCH_SYSTEM32 where the system
// knows it, else by its full path. Null with the system's error in `error` when it cannot.
void* LoadSystemLibrary(const wchar_t* name, std::uint32_t& error);

// A library of the system folder, loaded for this object's lifetime; its entries are looked
// up by name.
class SystemLibrary {
 public:
  explicit SystemLibrary(const wchar_t* name);
  ~SystemLibrary();
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  std::uint32_t Error() const { return error_; }  // why it did not load

  // The entry `name` as a function of type `Function`, or null.
  template <typename Function>
  Function Entry(const char* name) const {
    return reinterpret_cast<Function>(Address(name));
  }

 private:
  void* Address(const char* name) const;

  void* module_ = nullptr;  // HMODULE
  std::uint32_t error_ = 0;
};

}  // namespace lumeroth::windows_platform
