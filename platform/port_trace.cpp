#include "platform/port_trace.h"

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace lumeroth {
namespace {

constexpr char kLineFormat[] = "0x%03X 0x%04X\n";

// errno is the reason when the C library sets it; otherwise the general file error.
int ErrorNumber(int error) {
  return error != 0 ? error : failure_number::kPathFileAccessError;
}

std::string Reason(int error) {
  return error != 0 ? std::strerror(error) : DescribeFailure(failure_number::kPathFileAccessError);
}

}  // namespace

PortTrace::PortTrace(PortIO& wrapped, const std::string& path) : wrapped_(wrapped), path_(path) {
  errno = 0;
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    const int error = errno;
    throw Failure(ErrorNumber(error),
                  "Cannot create the port trace file '" + path + "': " + Reason(error));
  }
}

PortTrace::~PortTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

void PortTrace::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  int traceError = -1;  // none
  if (file_ != nullptr) {
    errno = 0;
    // A negative port shows as its 32-bit two's complement, like any other hex dump of it.
    if (std::fprintf(file_, kLineFormat, static_cast<unsigned>(port), unsigned{value}) < 0) {
      traceError = errno;
    }
  }
  wrapped_.DlPortWritePortUshort(port, value);
  if (traceError >= 0) RaiseWriteFailure(traceError);
}

void PortTrace::Flush() {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fflush(file_) != 0) RaiseWriteFailure(errno);
}

void PortTrace::RaiseWriteFailure(int error) {
  std::fclose(file_);
  file_ = nullptr;
  throw Failure(ErrorNumber(error), "Cannot write the port trace file '" + path_ +
                                        "': " + Reason(error) + "; the trace stops here");
}

}  // namespace lumeroth
