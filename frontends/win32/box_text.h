// Text written for an 80-column console, laid out again for a message box, which wraps its
// lines itself in a proportional font: a paragraph's lines are joined into one, and each
// option of a table ("  --port auto      the module ...") becomes a line of its own
// ("--port auto: the module ...").
#pragma once

#include <string>
#include <string_view>

namespace lumeroth::win32 {

std::string ForMessageBox(std::string_view text);

}  // namespace lumeroth::win32
