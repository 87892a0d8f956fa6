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
  // How a file is opened, as std::fopen does; a system whose file names are not bytes (UTF-16
  // on Windows) brings one that reads `path` as UTF-8.
  using Opener = std::FILE* (*)(const std::string& path, const char* mode);

  // Creates the file (emptying an existing one); raises a Failure naming the file and the
  // reason when it cannot be created.
  PortTrace(PortIO& wrapped, const std::string& path, Opener open = nullptr);
  // Writes what is still buffered, without a word if that fails: Close() is the checked end.
  ~PortTrace() override;
  PortTrace(const PortTrace&) = delete;
  PortTrace& operator=(const PortTrace&) = delete;

  // Records the write, then makes it through the wrapped layer; the wrapped layer's failure
  // passes on unchanged. If the file can no longer be written, that is raised once (after
  // the write has been passed on) and the trace stops; the writes themselves go on.
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;
  void LookAgain() override { wrapped_.LookAgain(); }
  const Failure* TryWrite(std::int32_t port, std::uint16_t value) override;

  // Lines are buffered; this pushes them to the file, raising a failure as a write does.
  void Flush();
  // The end of the trace: pushes the rest and closes the file, raising a failure if either
  // failed (once: a trace that stopped earlier raises nothing more). Later writes are only
  // passed on.
  void Close();

  // The file could not be written at some point: the trace is not whole.
  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }

 private:
  // Writes the buffer out, carrying on after a signal interrupts a slow file (a pipe); the
  // error number of a failed write, or 0.
  int WritePending();
  // Adds the write's line; the error number when the buffer could not be written out, or 0.
  int Record(std::int32_t port, std::uint16_t value);
  [[noreturn]] void RaiseWriteFailure(int error);

  PortIO& wrapped_;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace lumeroth
