#include "platform/linux/linux_shell_open.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <utility>

// POSIX leaves declaring it to the program; glibc declares it only under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace lumeroth::linux_platform {

LinuxShellOpen::LinuxShellOpen(std::string opener) : opener_(std::move(opener)) {}

bool LinuxShellOpen::OpenDocument(std::string_view address) {
  // An address starting with '-' would be taken for an option of the opener.
  if (address.empty() || address.front() == '-') return false;
  std::string target(address);
  std::string program = opener_;
  char* argv[] = {program.data(), target.data(), nullptr};

  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so the opener never lingers as a zombie; the user-interface
  // thread does not wait for the browser.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace lumeroth::linux_platform
