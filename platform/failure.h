// The one failure type of the program: a number and a description, raised as an exception
// and either reported by the display driver or passed to the caller.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumeroth {

// The failure numbers the program itself raises. Failures of platform calls carry the
// platform's own number (errno, GetLastError) and description instead.
namespace failure_number {
inline constexpr std::int32_t kInvalidProcedureCall = 5;
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kIndexOutOfRange = 9;
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kInputPastEndOfFile = 62;
inline constexpr std::int32_t kPermissionDenied = 70;
inline constexpr std::int32_t kPathFileAccessError = 75;
inline constexpr std::int32_t kPathNotFound = 76;
}  // namespace failure_number

// The standard description of one of the numbers above ("Overflow", "Index out of range").
const char* DescribeFailure(std::int32_t number);

class Failure : public std::runtime_error {
 public:
  Failure(std::int32_t number, const std::string& description);
  // A failure with the standard description of its number.
  explicit Failure(std::int32_t number);

  std::int32_t Number() const { return number_; }
  std::string Description() const { return what(); }
  // The same for every copy of one failure and for no other: a report made for it can be
  // shown again without comparing texts.
  std::uint64_t Id() const { return id_; }

 private:
  std::int32_t number_;
  std::uint64_t id_;
};

[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseIndexOutOfRange();

}  // namespace lumeroth
