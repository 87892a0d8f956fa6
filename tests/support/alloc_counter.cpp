/*
 * Replaces the global operator new and delete for the program it is linked into, so calls to these
 * forms pass through CountedAlloc and CountedFree, which keep the two counters that
 * AllocationCount and LiveBytes read.
 */
#include "tests/support/alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_liveBytes{0};

// Each block carries its size in front of it, in a header that keeps the block aligned for
// any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // Near the top of the range kHeader + size would wrap to a small number, and malloc would hand
  // back too small a block.
  if (size > static_cast<std::size_t>(-1) - kHeader) throw std::bad_alloc();
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  g_liveBytes.fetch_add(size, std::memory_order_relaxed);
  return block + kHeader;
}

void CountedFree(void* p) noexcept {
  if (p == nullptr) return;
  // Steps back to the start of the block malloc returned, where the size stands; free needs that
  // address, not p.
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  g_liveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}
}  // namespace

namespace lumeroth::test {
std::size_t AllocationCount() {
  return g_allocations.load(std::memory_order_relaxed);
}
std::size_t LiveBytes() {
  return g_liveBytes.load(std::memory_order_relaxed);
}
}  // namespace lumeroth::test

void* operator new(std::size_t size) {
  return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
  return CountedAlloc(size);
}
void operator delete(void* p) noexcept {
  CountedFree(p);
}
void operator delete[](void* p) noexcept {
  CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  CountedFree(p);
}
