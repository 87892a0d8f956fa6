#include "platform/linux/linux_shell_open.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

  // The opener and the browser it starts get nothing of ours: no terminal (a text browser or
  // an error message would write over the monitor's screen), no terminal signals (Ctrl-C and
  // the terminal's hang-up are for us, in a process group of their own), and the default
  // action for the signals we catch or ignore.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGQUIT}) {
    sigaddset(&defaults, number);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &files, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return false;
  // Reaped in the background so the opener never lingers as a zombie; the user-interface
  // thread does not wait for the browser. A signal that interrupts the wait (EINTR) does not
  // end it.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace lumeroth::linux_platform
