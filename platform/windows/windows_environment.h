// Where the running executable lies (in UTF-8, whatever the folder is called) and the
// program's version, given by the build or read from the executable's VERSIONINFO resource.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

namespace lumeroth::windows_platform {

class WindowsEnvironment : public Environment {
 public:
  // The version from the running executable's VERSIONINFO resource (0.0.0 without one).
  WindowsEnvironment();
  explicit WindowsEnvironment(ProgramVersion version);

  std::string AppPath() const override;
  char PathSeparator() const override { return '\\'; }
  ProgramVersion Version() const override { return version_; }

 private:
  ProgramVersion version_;
};

// The full path of the running executable, however long it is.
std::string ExecutablePath();

// The file version of the VERSIONINFO resource of the file at `path` (major, minor and the
// third number), or nothing when the file has none.
std::optional<ProgramVersion> ReadVersionResource(const std::string& path);

// The folder part of a Windows path without the trailing separator ("C:\a\b.exe" -> "C:\a",
// "C:\b.exe" -> "C:", "b.exe" -> ".").
std::string FolderOf(const std::string& path);

}  // namespace lumeroth::windows_platform
