// The executable's icon resource is the file frontends/win32/lumeroth.ico, which must stay the
// program icon the rest of the program draws (the About box's picture, the main window's).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "app_support/icon_images.h"
#include "tests/frontends/win32/ico_file.h"

namespace lumeroth::win32 {
namespace {

TEST(Win32IconFile, TheExecutablesIconIsTheProgramIcon) {
  std::ifstream file(LUMEROTH_SOURCE_DIR "/frontends/win32/lumeroth.ico", std::ios::binary);
  ASSERT_TRUE(file) << "frontends/win32/lumeroth.ico is missing";
  const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
  const std::vector<std::uint8_t> expected = IcoFile(ProgramIcon());
  if (stored != expected) {
    // What the file should hold, for the developer who changed the picture.
    std::ofstream(LUMEROTH_SCREENSHOT_DIR "/lumeroth.ico", std::ios::binary)
        .write(reinterpret_cast<const char*>(expected.data()),
               static_cast<std::streamsize>(expected.size()));
    FAIL() << "lumeroth.ico differs from the program icon; the expected file is in "
           << LUMEROTH_SCREENSHOT_DIR "/lumeroth.ico";
  }
  // Two 16-colour images, 32x32 and 16x16.
  ASSERT_GE(stored.size(), 38u);
  EXPECT_EQ(stored[4], 2);
  EXPECT_EQ(stored[6], 32);
  EXPECT_EQ(stored[22], 16);
}

}  // namespace
}  // namespace lumeroth::win32
