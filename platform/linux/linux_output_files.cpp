/*
 * Hands writes to the atomic writer and turns a path into a text key, so that different spellings
 * of one file compare equal. A key holds only for the moment: a successful write renames a new
 * inode into place, so the key taken before it no longer matches.
 */
#include "platform/linux/linux_output_files.h"

#include <sys/stat.h>

#include "platform/linux/atomic_file.h"

namespace lumeroth::linux_platform {
namespace {

std::string DeviceAndInode(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

std::string LinuxOutputFiles::WriteWhole(const std::string& path, std::string_view bytes) {
  return WriteFileAtomically(path, bytes);
}

std::string LinuxOutputFiles::Identity(const std::string& path) {
  if (path.empty()) return {};
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    return S_ISREG(info.st_mode) ? "file " + DeviceAndInode(info) : std::string();
  }
  // Not there yet: the folder it would be made in, and its name there.
  const std::size_t slash = path.rfind('/');
  // "x.png" is looked up in "." and "/x.png" in "/", where cutting at the slash would leave an
  // empty folder.
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return "new " + DeviceAndInode(info) + "/" + name;
}

}  // namespace lumeroth::linux_platform
