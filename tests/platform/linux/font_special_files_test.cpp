// The font loader meets what only a Unix file system has: named pipes and devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "graphics/font_table.h"
#include "graphics/vfd_text.h"
#include "platform/failure.h"

namespace lumeroth {
namespace {

namespace fs = std::filesystem;

TEST(FontSpecialFiles, OnlyARegularFileIsReadSoNothingBlocksOrRunsForever) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("font_special_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A named pipe without a writer would block the open; /dev/zero would never end.
  const fs::path fifo = dir / "fifo.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero = dir / "zero.dat";
  fs::create_symlink("/dev/zero", zero);
  const struct {
    fs::path path;
    const char* kind;
  } cases[] = {{fifo, "a named pipe"}, {zero, "a character device"}};
  for (const auto& c : cases) {
    FontTable table;
    try {
      LoadFont(c.path.string(), table, 5, 7);
      ADD_FAILURE() << "loaded " << c.path;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), failure_number::kPathFileAccessError);
      EXPECT_EQ(failure.Description(), "Path/File access error (" + c.path.string() +
                                           ": not a regular file (" + c.kind + "))");
    }
    EXPECT_TRUE(table.Created());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumeroth
