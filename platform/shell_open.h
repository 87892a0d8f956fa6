// Handing a document or an address to the system shell, which opens it with its default
// application (a web address in the browser).
#pragma once

#include <string_view>

namespace lumeroth {

class ShellOpen {
 public:
  virtual ~ShellOpen() = default;

  // Returns true when the shell accepted the request. Never raises.
  virtual bool OpenDocument(std::string_view address) = 0;
};

}  // namespace lumeroth
