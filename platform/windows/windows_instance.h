// Single-instance check on Windows: a named mutex in the global namespace, so a copy started
// in another user's session sees this one too (two sessions must never drive one port). The
// system drops the mutex when the process ends, however it ends, so a crash never leaves a
// stale "already running".
#pragma once

#include <cstdint>
#include <string>

#include "platform/instance.h"

namespace lumeroth::windows_platform {

class WindowsInstanceCheck : public InstanceCheck {
 public:
  static constexpr char kMutexName[] = "Global\\Lumeroth.Instance";

  explicit WindowsInstanceCheck(std::string mutexName = kMutexName);
  ~WindowsInstanceCheck() override;  // releases this process's hold on the mutex
  WindowsInstanceCheck(const WindowsInstanceCheck&) = delete;
  WindowsInstanceCheck& operator=(const WindowsInstanceCheck&) = delete;

  // Creates (or opens) the mutex and keeps it for the object's lifetime; true when it existed
  // already, or when it exists and may not be opened (a copy running elevated or as another
  // user holds it). A mutex that cannot be created for any other reason counts as no previous
  // instance, so the program still starts.
  bool PrevInstance() override;

 private:
  std::string mutexName_;
  void* mutex_ = nullptr;  // HANDLE
};

// The name of the mutex that marks the parallel port at `address` as driven ("Global\...");
// held through a WindowsInstanceCheck of that name, it keeps a second driver of one port out
// whichever program or session it comes from.
std::string PortLockName(std::int32_t address);

}  // namespace lumeroth::windows_platform
