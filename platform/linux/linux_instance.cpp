#include "platform/linux/linux_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace lumeroth::linux_platform {
namespace {

std::string DefaultLockPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    return std::string(runtime) + "/lumeroth.lock";
  }
  return "/tmp/lumeroth-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

LinuxInstanceCheck::LinuxInstanceCheck(std::string lockPath)
    : lockPath_(lockPath.empty() ? DefaultLockPath() : std::move(lockPath)) {}

LinuxInstanceCheck::~LinuxInstanceCheck() {
  if (fd_ >= 0) close(fd_);
}

bool LinuxInstanceCheck::PrevInstance() {
  if (fd_ >= 0) return false;  // this process already holds the lock
  // O_NOFOLLOW: in a shared /tmp another user could plant a link to a file of ours.
  int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held;
  }
  fd_ = fd;
  return false;
}

}  // namespace lumeroth::linux_platform
