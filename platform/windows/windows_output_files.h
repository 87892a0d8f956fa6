// The program's output files on Windows: replaced with ReplaceFileW (or moved into place with
// MoveFileExW when there is nothing to replace), told apart by volume and file index.
#pragma once

#include <string>
#include <string_view>

#include "platform/output_files.h"
#include "platform/windows/utf16.h"

namespace lumeroth::windows_platform {

class WindowsOutputFiles : public OutputFiles {
 public:
  std::string WriteWhole(const std::string& path, std::string_view bytes) override;
  std::string Identity(const std::string& path) override;
  PortTrace::Opener TraceOpener() const override { return &OpenFile; }
};

}  // namespace lumeroth::windows_platform
