#include "platform/port_trace.h"

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace lumeroth {
namespace {

constexpr char kLineFormat[] = "0x%03X 0x%04X\n";
// About a frame's worth of lines; the file sees one write per this much.
constexpr std::size_t kBufferSize = 64 * 1024;

// errno is the reason when the C library sets it; otherwise the general file error.
int ErrorNumber(int error) {
  return error != 0 ? error : failure_number::kPathFileAccessError;
}

std::string Reason(int error) {
  return error != 0 ? std::strerror(error) : DescribeFailure(failure_number::kPathFileAccessError);
}

}  // namespace

PortTrace::PortTrace(PortIO& wrapped, const std::string& path, Opener open)
    : wrapped_(wrapped), path_(path) {
  errno = 0;
  file_ = open != nullptr ? open(path, "w") : std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    const int error = errno;
    throw Failure(ErrorNumber(error),
                  "Cannot create the port trace file '" + path + "': " + Reason(error));
  }
  // The buffering is ours, so a write cut short by a signal loses nothing.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  pending_.reserve(kBufferSize + 32);
}

PortTrace::~PortTrace() {
  if (file_ == nullptr) return;
  WritePending();
  std::fclose(file_);
}

int PortTrace::Record(std::int32_t port, std::uint16_t value) {
  if (file_ == nullptr) return 0;
  char line[32];
  // A negative port shows as its 32-bit two's complement, like any other hex dump of it.
  const int length =
      std::snprintf(line, sizeof line, kLineFormat, static_cast<unsigned>(port), unsigned{value});
  pending_.append(line, static_cast<std::size_t>(length));
  return pending_.size() >= kBufferSize ? WritePending() : 0;
}

void PortTrace::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  const int traceError = Record(port, value);
  wrapped_.DlPortWritePortUshort(port, value);
  if (traceError != 0) RaiseWriteFailure(traceError);
}

const Failure* PortTrace::TryWrite(std::int32_t port, std::uint16_t value) {
  const int traceError = Record(port, value);
  const Failure* failure = wrapped_.TryWrite(port, value);
  if (traceError != 0) RaiseWriteFailure(traceError);
  return failure;
}

int PortTrace::WritePending() {
  std::size_t done = 0;
  int error = 0;
  while (done < pending_.size()) {
    errno = 0;
    done += std::fwrite(pending_.data() + done, 1, pending_.size() - done, file_);
    if (done == pending_.size()) break;
    if (errno != EINTR) {
      error = ErrorNumber(errno);
      break;
    }
    std::clearerr(file_);
  }
  pending_.clear();
  return error;
}

void PortTrace::Flush() {
  if (file_ == nullptr) return;
  if (const int error = WritePending(); error != 0) RaiseWriteFailure(error);
}

void PortTrace::Close() {
  if (file_ == nullptr) return;
  int error = WritePending();
  errno = 0;
  if (std::fclose(file_) != 0 && error == 0) error = ErrorNumber(errno);
  file_ = nullptr;
  if (error != 0) {
    failed_ = true;
    throw Failure(error, "Cannot write the port trace file '" + path_ + "': " + Reason(error));
  }
}

void PortTrace::RaiseWriteFailure(int error) {
  std::fclose(file_);
  file_ = nullptr;
  failed_ = true;
  throw Failure(ErrorNumber(error), "Cannot write the port trace file '" + path_ +
                                        "': " + Reason(error) + "; the trace stops here");
}

}  // namespace lumeroth
