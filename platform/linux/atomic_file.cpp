/*
 * Writes a file in steps that run in a fixed order: resolve the target, create the temporary file,
 * set its mode, write, close, rename. The first failure is kept in `step` and `error`, which skips
 * the steps after it except the close, and ends in the unlink and the message.
 */
#include "platform/linux/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumeroth::linux_platform {
namespace {

// "cannot write PATH: WHAT: REASON", either part left out when there is none.
std::string Problem(const std::string& path, const char* what, int error) {
  std::string text = "cannot write " + path;
  if (*what != '\0') text += std::string(": ") + what;
  if (error != 0) text += std::string(": ") + std::strerror(error);
  return text;
}

mode_t DefaultMode() {
  // umask can only be read by setting it, so the old value is put straight back; a mask of 022
  // gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return "cannot write a file without a name";
  // Follow a link to the file it names, so the link itself stays.
  std::string target = path;
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists) {
    if (!S_ISREG(existing.st_mode)) return Problem(path, "it is not a regular file", 0);
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }

  // The folder keeps its slash: "/x/y.png" gives the pattern "/x/.y.png.XXXXXX". Staying beside
  // the target matters because rename cannot cross file systems.
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "." + name + ".XXXXXX";
  // mkostemp writes the chosen name into its argument, so it needs a writable, null-terminated
  // copy.
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Problem(path, "cannot create a file beside it", errno);
  temporary = pattern.data();

  int error = 0;
  const char* step = nullptr;
  // mkostemp creates the file with mode 0600, whatever the target had.
  if (fchmod(fd, exists ? (existing.st_mode & 07777) : DefaultMode()) != 0) {
    error = errno;
    step = "cannot set the mode of the new file";
  }
  for (std::size_t done = 0; step == nullptr && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write just advances `done`; a write of zero bytes counts as EIO, so the loop cannot
    // spin.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      step = "";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0 && step == nullptr) {
    error = errno;
    step = "";
  }
  if (step == nullptr && rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    step = "cannot put the new file in its place";
  }
  if (step != nullptr) {
    unlink(temporary.c_str());  // ours alone: made by mkostemp above
    return Problem(path, step, error);
  }
  return {};
}

}  // namespace lumeroth::linux_platform
