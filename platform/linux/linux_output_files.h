// The program's output files on Linux: replaced through WriteFileAtomically, told apart by
// device and inode.
#pragma once

#include <string>
#include <string_view>

#include "platform/output_files.h"

namespace lumeroth::linux_platform {

class LinuxOutputFiles : public OutputFiles {
 public:
  std::string WriteWhole(const std::string& path, std::string_view bytes) override;
  std::string Identity(const std::string& path) override;
};

}  // namespace lumeroth::linux_platform
