/*
 * Forwards the address unchanged; ShellOpen, only forward-declared in the header, is complete
 * here.
 */
#include "app_support/open_url.h"

#include "platform/shell_open.h"

namespace lumeroth {

void OpenURL(ShellOpen& shell, std::string_view address) {
  shell.OpenDocument(address);
}

}  // namespace lumeroth
