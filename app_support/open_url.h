// Hands a document or an address to the system shell. Whether the shell managed is not
// looked at and nothing is reported.
#pragma once

#include <string_view>

namespace lumeroth {

class ShellOpen;

void OpenURL(ShellOpen& shell, std::string_view address);

}  // namespace lumeroth
