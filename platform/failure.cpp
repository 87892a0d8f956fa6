/*
 * Gives failures their descriptions and identities, and provides the helpers that throw the two
 * range failures. A failure made from a number alone takes its text from the table here and goes
 * through the full constructor, so an identity is drawn in one place.
 */
#include "platform/failure.h"

#include <atomic>

namespace lumeroth {

const char* DescribeFailure(std::int32_t number) {
  switch (number) {
    case failure_number::kInvalidProcedureCall:
      return "Invalid procedure call or argument";
    case failure_number::kOverflow:
      return "Overflow";
    case failure_number::kIndexOutOfRange:
      return "Index out of range";
    case failure_number::kTypeMismatch:
      return "Type mismatch";
    case failure_number::kFileNotFound:
      return "File not found";
    case failure_number::kInputPastEndOfFile:
      return "Input past end of file";
    case failure_number::kPermissionDenied:
      return "Permission denied";
    case failure_number::kPathFileAccessError:
      return "Path/File access error";
    case failure_number::kPathNotFound:
      return "Path not found";
    default:
      return "Application-defined or object-defined error";
  }
}

namespace {
std::atomic<std::uint64_t> lastFailureId{0};
}  // namespace

// fetch_add returns the value before the addition, so the first failure gets 1. Relaxed order is
// enough because only uniqueness counts, and copying a failure bypasses this constructor and keeps
// its identity.
Failure::Failure(std::int32_t number, const std::string& description)
    : std::runtime_error(description),
      number_(number),
      id_(lastFailureId.fetch_add(1, std::memory_order_relaxed) + 1) {}

Failure::Failure(std::int32_t number) : Failure(number, DescribeFailure(number)) {}

void RaiseOverflow() {
  throw Failure(failure_number::kOverflow);
}
void RaiseIndexOutOfRange() {
  throw Failure(failure_number::kIndexOutOfRange);
}

}  // namespace lumeroth
