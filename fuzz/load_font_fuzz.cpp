// Feeds arbitrary bytes to LoadFont as a font file. A numbered failure is a correct answer;
// anything else (a crash, a sanitizer report, another exception) is a finding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "graphics/font_table.h"
#include "graphics/vfd_text.h"
#include "platform/failure.h"

namespace {

// One file per fuzzing process, so parallel jobs do not share it.
const std::string& InputPath() {
  static const std::string path = [] {
    std::random_device random;
    return (std::filesystem::temp_directory_path() /
            ("lumeroth-load-font-fuzz-" + std::to_string(random()) + ".dat"))
        .string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return 0;
  }
  lumeroth::FontTable table;
  try {
    lumeroth::LoadFont(InputPath(), table, 5, 7);
  } catch (const lumeroth::Failure&) {
    // Expected for broken files; the table must still be usable afterwards.
  }
  if (!table.Created() || table.Rows() != 7 || table.Columns() != 5) __builtin_trap();
  return 0;
}
