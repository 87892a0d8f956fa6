// Single-instance check on Linux: an advisory lock on a file in a folder only this user can
// write to. The kernel drops the lock when the process ends, however it ends, so a crash never
// leaves a stale "already running"; and as no other user can create, replace or hold a file
// there, nobody else can make the program think it runs already.
#pragma once

#include <string>

#include "platform/instance.h"
#include "platform/linux/unique_fd.h"

namespace lumeroth::linux_platform {

class LinuxInstanceCheck : public InstanceCheck {
 public:
  // `lockPath` empty: lumeroth.lock in the first of these folders that is ours alone (owned
  // by this user, writable by nobody else): $XDG_RUNTIME_DIR; ${TMPDIR:-/tmp}/lumeroth-<uid>,
  // made with mode 0700 when missing; the user's cache folder's lumeroth ($XDG_CACHE_HOME,
  // else ~/.cache), likewise.
  explicit LinuxInstanceCheck(std::string lockPath = {});
  ~LinuxInstanceCheck() override;
  LinuxInstanceCheck(const LinuxInstanceCheck&) = delete;
  LinuxInstanceCheck& operator=(const LinuxInstanceCheck&) = delete;

  // Claims the lock for this process; true when another process holds it. When no lock can
  // be taken anywhere the program still starts, and Problem() says why.
  bool PrevInstance() override;

  // The lock file taken (or last tried).
  const std::string& LockPath() const { return lockPath_; }
  // Why no instance check could be made, or empty.
  const std::string& Problem() const { return problem_; }

 private:
  // Opens and locks `path`: 1 held by another process, 0 claimed, -1 unusable (errno).
  int Claim(const std::string& path);

  std::string givenPath_;
  std::string lockPath_;
  std::string problem_;
  UniqueFd fd_;
};

}  // namespace lumeroth::linux_platform
