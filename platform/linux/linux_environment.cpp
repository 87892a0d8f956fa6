#include "platform/linux/linux_environment.h"

#include <filesystem>
#include <system_error>

namespace lumeroth::linux_platform {

LinuxEnvironment::LinuxEnvironment(ProgramVersion version) : version_(version) {}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

std::string LinuxEnvironment::AppPath() const {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    // Without /proc the working folder is the best guess; the font load then reports the
    // missing file with its full path.
    return std::filesystem::current_path(error).string();
  }
  return FolderOf(exe.string());
}

}  // namespace lumeroth::linux_platform
