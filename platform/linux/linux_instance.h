// Single-instance check on Linux: an advisory lock on a file in the user's runtime folder.
// The kernel drops the lock when the process ends, however it ends, so a crash never leaves
// a stale "already running".
#pragma once

#include <string>

#include "platform/instance.h"

namespace lumeroth::linux_platform {

class LinuxInstanceCheck : public InstanceCheck {
 public:
  // `lockPath` empty: $XDG_RUNTIME_DIR/lumeroth.lock, or /tmp/lumeroth-<uid>.lock without it.
  explicit LinuxInstanceCheck(std::string lockPath = {});
  ~LinuxInstanceCheck() override;
  LinuxInstanceCheck(const LinuxInstanceCheck&) = delete;
  LinuxInstanceCheck& operator=(const LinuxInstanceCheck&) = delete;

  // Claims the lock for this process; true when another process holds it. A lock file that
  // cannot be opened at all counts as no previous instance, so the program still starts.
  bool PrevInstance() override;

  const std::string& LockPath() const { return lockPath_; }

 private:
  std::string lockPath_;
  int fd_ = -1;
};

}  // namespace lumeroth::linux_platform
