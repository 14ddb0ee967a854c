#include "platform/core/huge_blocks.hpp"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/core/checked_heap.hpp"

namespace platform::huge_blocks {

namespace {

void adviseHuge([[maybe_unused]] void* block) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Advice only: a system without huge pages leaves the block as it is.
  ::madvise(block, kBytes, MADV_HUGEPAGE);
#endif
}

}  // namespace

void* take() {
#if defined(__linux__) && !ARBOOK_CHECKED_HEAP
  // Straight from the system, so that no page of the block has been touched
  // yet: the first touch then brings in the whole huge page. Twice the size
  // is mapped and the ends past an aligned block are given back.
  void* mapped = ::mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t block = (start + kBytes - 1) & ~(std::uintptr_t{kBytes} - 1);
  if (block > start) ::munmap(mapped, block - start);
  if (const std::uintptr_t end = start + 2 * kBytes; block + kBytes < end)
    ::munmap(reinterpret_cast<void*>(block + kBytes), end - (block + kBytes));
  void* p = reinterpret_cast<void*>(block);
  adviseHuge(p);
  return p;
#else
  // From the general allocator, where the leak checker of a sanitized build
  // sees the block and what it points to.
  void* p = ::operator new(kBytes, std::align_val_t{kBytes});
  static std::mutex lock;
  static auto* blocks = new std::vector<void*>();
  {
    std::lock_guard guard(lock);
    blocks->push_back(p);
  }
  adviseHuge(p);
  return p;
#endif
}

}  // namespace platform::huge_blocks
