// Opens an address with the desktop's default application through xdg-open.
#pragma once

#include <string>

#include "platform/shell_open.h"

namespace lumeroth::linux_platform {

class LinuxShellOpen : public ShellOpen {
 public:
  explicit LinuxShellOpen(std::string opener = "xdg-open");

  // Starts the opener with the address as its one argument (no shell in between, so nothing
  // in the address is interpreted) and does not wait for it.
  bool OpenDocument(std::string_view address) override;

 private:
  std::string opener_;
};

}  // namespace lumeroth::linux_platform
