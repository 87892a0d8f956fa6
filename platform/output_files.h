// The files the program writes on request (the pictures of the virtual display; the trace is
// opened by the port trace itself): each replaced whole, never seen half written, and told
// apart from the program's other files by the file a path names, not by its spelling.
#pragma once

#include <string>
#include <string_view>

#include "platform/port_trace.h"

namespace lumeroth {

class OutputFiles {
 public:
  virtual ~OutputFiles() = default;

  // Writes `bytes` as `path` whole or not at all: a new file beside the target, put in its
  // place only once complete, so a failure leaves the previous file as it was. Returns an
  // empty string, or one line saying what failed ("cannot write PATH: REASON").
  virtual std::string WriteWhole(const std::string& path, std::string_view bytes) = 0;

  // What tells the file `path` names from every other: for an existing regular file the file
  // itself (so a link, or another spelling of the path, gives the same answer), for one yet
  // to be made its folder and name. Empty when nothing can be said (a device or a pipe, which
  // any number of writers may share, or a folder that does not exist).
  virtual std::string Identity(const std::string& path) = 0;

  // How the port trace opens its file: null for std::fopen; where file names are not bytes
  // (UTF-16 on Windows), a function that reads the path as UTF-8.
  virtual PortTrace::Opener TraceOpener() const { return nullptr; }
};

}  // namespace lumeroth
