// Single-instance check on Windows: a named mutex in the user's session. The system drops it
// when the process ends, however it ends, so a crash never leaves a stale "already running".
#pragma once

#include <string>

#include "platform/instance.h"

namespace lumeroth::windows_platform {

class WindowsInstanceCheck : public InstanceCheck {
 public:
  static constexpr char kMutexName[] = "Local\\Lumeroth.Instance";

  explicit WindowsInstanceCheck(std::string mutexName = kMutexName);
  ~WindowsInstanceCheck() override;  // releases this process's hold on the mutex
  WindowsInstanceCheck(const WindowsInstanceCheck&) = delete;
  WindowsInstanceCheck& operator=(const WindowsInstanceCheck&) = delete;

  // Creates (or opens) the mutex and keeps it for the object's lifetime; true when it existed
  // already. A mutex that cannot be created at all counts as no previous instance, so the
  // program still starts.
  bool PrevInstance() override;

 private:
  std::string mutexName_;
  void* mutex_ = nullptr;  // HANDLE
};

}  // namespace lumeroth::windows_platform
