/*
 * Checks that BoxLog holds back repeats of a remembered text and reports them as a count, while
 * texts beyond its limit are written in full each time.
 */
#include "platform/box_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace lumeroth {
namespace {

std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

TEST(BoxLogTest, BoxesPastTheRememberedOnesAreAlwaysWrittenSoMemoryStaysBounded) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    // The inner block ends the log before the file is read, because the "more times" lines must be
    // there by then.
    BoxLog log(out);
    for (std::size_t i = 0; i < BoxLog::kRemembered; ++i) log.Write("box " + std::to_string(i));
    log.Write("box 0");
    log.Write("one too many");
    log.Write("one too many");
    log.WriteAgain();  // not remembered: written again, as Write would
    // This repeat and the two WriteAgain calls make the 3 reported for "box 1".
    log.Write("box 1");
    log.WriteAgain();
    log.WriteAgain();
  }
  const std::string text = Contents(out);
  std::fclose(out);
  EXPECT_NE(text.find("box 255\none too many\none too many\none too many\nbox 0 (1 more "
                      "times)\nbox 1 (3 more times)\n"),
            std::string::npos)
      << text.substr(text.size() > 200 ? text.size() - 200 : 0);
}

}  // namespace
}  // namespace lumeroth
