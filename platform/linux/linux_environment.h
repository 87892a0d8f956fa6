// Where the running executable lies (from /proc/self/exe) and the build's version numbers.
#pragma once

#include <string>

#include "platform/environment.h"

namespace lumeroth::linux_platform {

class LinuxEnvironment : public Environment {
 public:
  explicit LinuxEnvironment(ProgramVersion version);

  std::string AppPath() const override;
  char PathSeparator() const override { return '/'; }
  ProgramVersion Version() const override { return version_; }

 private:
  ProgramVersion version_;
};

// The folder part of `path` without the trailing separator ("/usr/bin/x" -> "/usr/bin",
// "/x" -> "", "x" -> ".").
std::string FolderOf(const std::string& path);

}  // namespace lumeroth::linux_platform
