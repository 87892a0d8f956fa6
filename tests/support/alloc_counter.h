// Counts heap allocations made through operator new, so a test can assert that a frame or a
// tick allocates nothing.
#pragma once

#include <cstddef>

namespace lumeroth::test {

std::size_t AllocationCount();

// Allocations made between construction and Count().
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  std::size_t Count() const { return AllocationCount() - start_; }

 private:
  std::size_t start_;
};

}  // namespace lumeroth::test
