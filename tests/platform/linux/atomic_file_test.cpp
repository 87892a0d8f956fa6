/*
 * Checks WriteFileAtomically on a real file system. It returns an empty string on success and
 * otherwise a message naming the path. Each test works in a folder of its own and checks three
 * things: the returned text, the target's content or kind, and the number of entries left in the
 * folder, which would reveal a forgotten temporary file.
 */
#include "platform/linux/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumeroth::linux_platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  AtomicFileTest() {
    // The process id keeps test processes running at the same time out of each other's folder.
    folder = fs::path(::testing::TempDir()) / ("atomic_file_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~AtomicFileTest() override { fs::remove_all(folder); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Everything in the folder: a failed write must leave no temporary file behind.
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  fs::path folder;
};

TEST_F(AtomicFileTest, ReplacesTheTargetWholeKeepingItsModeAndFollowingALink) {
  const fs::path target = folder / "screen.pbm";
  EXPECT_EQ(WriteFileAtomically(target, "first"), "");
  EXPECT_EQ(Read(target), "first");
  // A mode set by hand, so the check below shows that replacing the content carried it over.
  chmod(target.c_str(), 0640);

  const fs::path link = folder / "link.pbm";
  fs::create_symlink(target, link);
  EXPECT_EQ(WriteFileAtomically(link, "second, longer"), "");
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(Read(target), "second, longer");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The target and the link, nothing more.
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNothingElse) {
  const fs::path target = folder / "screen.png";
  ASSERT_EQ(WriteFileAtomically(target, "old picture"), "");

  // A file-size limit makes the write fail as a full file system does.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process; when it is ignored, the write returns an error instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The new text has
  // 25 bytes and cannot fit in 4.
  tiny.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &tiny);
  const std::string problem = WriteFileAtomically(target, "a much larger new picture");
  // Restored before the checks, so that the limit cannot affect other files the test program
  // writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(problem, "cannot write " + target.string() + ": File too large");
  EXPECT_EQ(Read(target), "old picture");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, RefusesWhatIsNotARegularFileOrCannotBeCreated) {
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string problem;
  } cases[] = {
      {"/dev/full", "cannot write /dev/full: it is not a regular file"},
      {fifo.string(), "cannot write " + fifo.string() + ": it is not a regular file"},
      {folder.string(), "cannot write " + folder.string() + ": it is not a regular file"},
      {(folder / "none" / "x.png").string(),
       "cannot write " + (folder / "none" / "x.png").string() +
           ": cannot create a file beside it: No such file or directory"},
      {"", "cannot write a file without a name"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteFileAtomically(c.path, "bytes"), c.problem);
  EXPECT_TRUE(fs::is_fifo(fifo));
  // Only the pipe made above is left, so none of the refusals created a file here.
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace lumeroth::linux_platform
