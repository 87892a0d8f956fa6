// Counts heap allocations made through operator new, so a test can assert that a frame or a
// tick allocates nothing, and the bytes they hold, so a long run can show that it does not grow.
#pragma once

#include <cstddef>

namespace lumeroth::test {

std::size_t AllocationCount();
// Bytes allocated through operator new and not yet deleted.
std::size_t LiveBytes();

// Allocations made between construction and Count().
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  std::size_t Count() const { return AllocationCount() - start_; }

 private:
  std::size_t start_;
};

}  // namespace lumeroth::test
