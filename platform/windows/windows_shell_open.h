// Opens an address with its default application through ShellExecuteA.
#pragma once

#include <string_view>

#include "platform/shell_open.h"

namespace lumeroth::windows_platform {

class WindowsShellOpen : public ShellOpen {
 public:
  // ShellExecuteA with no owner, no verb (the default action), the address in the ANSI code
  // page, no parameters, no working folder and SW_SHOWNORMAL. True when the shell took it
  // (a result above 32).
  bool OpenDocument(std::string_view address) override;
};

}  // namespace lumeroth::windows_platform
