#include "platform/linux/linux_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace lumeroth::linux_platform {
namespace {

constexpr char kLockName[] = "/lumeroth.lock";

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value == '/' ? value : "";
}

// A real folder (not a link) owned by this user that no one else may write to: nobody else
// can put a file of theirs, or a link, where the lock goes.
bool OursAlone(const std::string& folder) {
  struct stat info {};
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `folder`, made with mode 0700 when it is missing; empty when it is not ours alone.
std::string PrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return OursAlone(folder) ? folder : std::string();
}

// Where the user's cache goes: $XDG_CACHE_HOME, else $HOME/.cache, else the password
// database's home folder's .cache.
std::string CacheFolder() {
  if (std::string cache = Variable("XDG_CACHE_HOME"); !cache.empty()) return cache;
  if (const std::string home = Variable("HOME"); !home.empty()) return home + "/.cache";
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
             ? std::string(entry->pw_dir) + "/.cache"
             : "";
}

}  // namespace

LinuxInstanceCheck::LinuxInstanceCheck(std::string lockPath)
    : givenPath_(std::move(lockPath)), lockPath_(givenPath_) {}

LinuxInstanceCheck::~LinuxInstanceCheck() = default;

int LinuxInstanceCheck::Claim(const std::string& path) {
  lockPath_ = path;
  // O_NOFOLLOW: a link in place of the lock file is refused, never followed.
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid()) return -1;
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    fd.Reset();
    errno = error;
    return error == EWOULDBLOCK ? 1 : -1;
  }
  fd_ = std::move(fd);
  return 0;
}

bool LinuxInstanceCheck::PrevInstance() {
  if (fd_.Valid()) return false;  // this process already holds the lock
  if (!givenPath_.empty()) {
    const int claimed = Claim(givenPath_);
    if (claimed < 0) problem_ = "no instance check: " + givenPath_ + ": " + std::strerror(errno);
    return claimed == 1;
  }
  // The same folders in the same order for every start of this user, so two starts meet at
  // the same lock; one that is not ours alone is passed over, never used.
  std::vector<std::string> folders;
  if (const std::string runtime = Variable("XDG_RUNTIME_DIR"); !runtime.empty()) {
    folders.push_back(OursAlone(runtime) ? runtime : "");
  }
  const std::string temporary = Variable("TMPDIR").empty() ? "/tmp" : Variable("TMPDIR");
  folders.push_back(PrivateFolder(temporary + "/lumeroth-" + std::to_string(geteuid())));
  if (const std::string cache = CacheFolder(); !cache.empty()) {
    folders.push_back(PrivateFolder(cache).empty() ? "" : PrivateFolder(cache + "/lumeroth"));
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const int claimed = Claim(folder + kLockName);
    if (claimed >= 0) return claimed == 1;
  }
  problem_ = "no instance check: no folder of this user's alone for the lock (XDG_RUNTIME_DIR, " +
             temporary + "/lumeroth-" + std::to_string(geteuid()) + ", ~/.cache/lumeroth)";
  return false;
}

}  // namespace lumeroth::linux_platform
