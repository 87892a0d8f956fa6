/*
 * Exercises the single-instance lock, the program folder lookup and the document opener against
 * the real file system and real child processes. Scratch names carry the process id, so test
 * programs running side by side do not share a lock or an output file. A claim lasts as long as
 * its LinuxInstanceCheck object, so the inner scopes decide when a later claim can succeed. The
 * opener test writes a small shell script, has it report how it was started, and waits for that
 * report.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/linux_environment.h"
#include "platform/linux/linux_instance.h"
#include "platform/linux/linux_shell_open.h"
#include "tests/support/scoped_variable.h"

namespace lumeroth::linux_platform {
namespace {

std::string TempLockPath() {
  return (std::filesystem::temp_directory_path() /
          ("lumeroth-test-" + std::to_string(getpid()) + ".lock"))
      .string();
}

TEST(LinuxInstanceCheck, SecondClaimSeesTheFirst) {
  const std::string path = TempLockPath();
  {
    LinuxInstanceCheck first(path);
    EXPECT_FALSE(first.PrevInstance());
    EXPECT_FALSE(first.PrevInstance()) << "asking again from the holder";
    // Both claims come from one process, so the lock must conflict between two opens of the file.
    // A per-process record lock (fcntl F_SETLK) would be granted twice and fail here.
    LinuxInstanceCheck second(path);
    EXPECT_TRUE(second.PrevInstance());
  }
  // The first holder has gone: the next start is the only instance.
  LinuxInstanceCheck third(path);
  EXPECT_FALSE(third.PrevInstance());
  std::filesystem::remove(path);
}

TEST(LinuxInstanceCheck, UnusableLockFileStillStartsAndSaysWhy) {
  LinuxInstanceCheck check("/nonexistent-folder/lumeroth.lock");
  EXPECT_FALSE(check.PrevInstance());
  EXPECT_NE(check.Problem().find("/nonexistent-folder/lumeroth.lock"), std::string::npos);
}

using fake::ScopedVariable;

TEST(LinuxInstanceCheck, ARuntimeFolderOthersMayWriteToIsPassedOverNotSkipped) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("lumeroth-instance-" + std::to_string(getpid()));
  fs::create_directories(root / "runtime");
  fs::create_directories(root / "tmp");
  // Anyone may write here, so anyone could plant or hold the lock: not used.
  fs::permissions(root / "runtime", fs::perms::all);
  // These are tried in this order: the runtime folder, then the temporary folder, then the cache
  // folder. Pointing all three below root keeps the test away from the user's own lock.
  const ScopedVariable runtime("XDG_RUNTIME_DIR", (root / "runtime").string());
  const ScopedVariable tmp("TMPDIR", (root / "tmp").string());
  const ScopedVariable cache("XDG_CACHE_HOME", (root / "cache").string());
  const std::string ours = (root / "tmp" / ("lumeroth-" + std::to_string(geteuid()))).string();
  {
    LinuxInstanceCheck first;
    EXPECT_FALSE(first.PrevInstance());
    EXPECT_EQ(first.LockPath(), ours + "/lumeroth.lock");
    EXPECT_TRUE(first.Problem().empty());
    EXPECT_EQ(fs::status(ours).permissions(), fs::perms::owner_all);
    LinuxInstanceCheck second;
    EXPECT_TRUE(second.PrevInstance()) << "the second start was not refused";
  }
  // A folder of that name that others may write to (someone made it first) is passed over
  // too, for the next of this user's own: a squatter cannot make us refuse to start.
  fs::remove_all(ours);
  fs::create_directories(ours);
  // Setting the mode explicitly is needed, because the umask usually strips the write bits for
  // others from a newly created folder.
  fs::permissions(ours, fs::perms::all);
  LinuxInstanceCheck third;
  EXPECT_FALSE(third.PrevInstance());
  EXPECT_EQ(third.LockPath(), (root / "cache" / "lumeroth" / "lumeroth.lock").string());
  fs::remove_all(root);
}

TEST(LinuxEnvironment, AppPathIsTheTestBinarysFolder) {
  LinuxEnvironment environment({1, 0, 0});
  const std::string folder = environment.AppPath();
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  EXPECT_NE(folder.back(), '/');
  EXPECT_EQ(environment.Version().major, 1);
  EXPECT_EQ(FolderOf("/usr/bin/lumeroth"), "/usr/bin");
  EXPECT_EQ(FolderOf("/lumeroth"), "");
  EXPECT_EQ(FolderOf("lumeroth"), ".");
}

TEST(LinuxShellOpen, RunsTheOpenerWithTheAddressAsItsOnlyArgument) {
  const auto out = std::filesystem::temp_directory_path() /
                   ("lumeroth-open-" + std::to_string(getpid()) + ".txt");
  const auto script = std::filesystem::temp_directory_path() /
                      ("lumeroth-opener-" + std::to_string(getpid()) + ".sh");
  {
    // The fifth field of /proc/$$/stat is the process group, which equals the script's own pid
    // when it leads that group. The report is written to a .part file and then renamed, so the
    // wait below cannot find a file that exists but is still empty.
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Its arguments, where its output goes, and whether it leads a process group of its own.
    std::fprintf(f,
                 "#!/bin/sh\nread -r _ _ _ _ group _ < /proc/$$/stat\n"
                 "[ \"$group\" = $$ ] && own=own || own=shared\n"
                 "printf '%%s|%%s|%%s|%%s|%%s' \"$#\" \"$1\" \"$(readlink /proc/$$/fd/0)\" "
                 "\"$(readlink /proc/$$/fd/2)\" $own > '%s.part' && mv '%s.part' '%s'\n",
                 out.c_str(), out.c_str(), out.c_str());
    std::fclose(f);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  LinuxShellOpen shell(script.string());
  // A shell would split this at the space and the semicolon and run the touch. One unchanged
  // argument shows that no shell parsed it.
  ASSERT_TRUE(shell.OpenDocument("https://example.org/a b;$(touch x)"));
  // Waits at most 200 times 10 ms, about 2 seconds, and goes on as soon as the file exists.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) usleep(10000);
  usleep(20000);
  FILE* f = std::fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, n), "1|https://example.org/a b;$(touch x)|/dev/null|/dev/null|own");
  std::filesystem::remove(out);
  std::filesystem::remove(script);

  // A leading dash would reach the opener as an option instead of a document.
  EXPECT_FALSE(shell.OpenDocument("--help"));
  EXPECT_FALSE(LinuxShellOpen("/nonexistent/opener").OpenDocument("https://example.org"));
}

}  // namespace
}  // namespace lumeroth::linux_platform
