// A port layer that records every port write in a text file, one line per write
// ("0x37A 0x0005": port, then the 16-bit value), and passes the write on to the layer it
// wraps. Lets a user keep what went down the wire to their hardware.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/port_io.h"

namespace lumeroth {

class PortTrace : public PortIO {
 public:
  // Creates the file (emptying an existing one); raises a Failure naming the file and the
  // reason when it cannot be created.
  PortTrace(PortIO& wrapped, const std::string& path);
  ~PortTrace() override;
  PortTrace(const PortTrace&) = delete;
  PortTrace& operator=(const PortTrace&) = delete;

  // Records the write, then makes it through the wrapped layer; the wrapped layer's failure
  // passes on unchanged. If the file can no longer be written, that is raised once (after
  // the write has been passed on) and the trace stops; the writes themselves go on.
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;

  // Lines are buffered; this pushes them to the file. Destruction does it too.
  void Flush();

  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void RaiseWriteFailure(int error);

  PortIO& wrapped_;
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace lumeroth
