#include "platform/core/component_memory.hpp"

#include <array>
#include <mutex>
#include <new>
#include <vector>

#include "platform/core/checked_heap.hpp"
#include "platform/core/huge_blocks.hpp"

#define ARBOOK_COMPONENT_POOL (!ARBOOK_CHECKED_HEAP)

namespace platform::component_memory {

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = kLargest / kStep;
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;

struct FreeBlock {
  FreeBlock* next;
};

// Slabs are never returned: they stay reachable from here until the process
// ends, whichever thread carved them.
void keepSlab(void* slab) {
  static std::mutex lock;
  static auto* slabs = new std::vector<void*>();
  std::lock_guard guard(lock);
  slabs->push_back(slab);
}

struct Lists {
  std::array<FreeBlock*, kClasses> free{};
  std::array<char*, kClasses> carve{};  // the unused rest of each size's slab
  std::array<char*, kClasses> carveEnd{};
  std::array<std::size_t, kClasses> slabBytes{};  // taken for each size so far

  void* take(std::size_t c) {
    if (FreeBlock* b = free[c]) {
      free[c] = b->next;
      return b;
    }
    const std::size_t bytes = (c + 1) * kStep;
    if (static_cast<std::size_t>(carveEnd[c] - carve[c]) < bytes) {
      // Small slabs first; a size that has grown past a huge page's worth
      // goes on in huge blocks.
      const bool big = slabBytes[c] >= huge_blocks::kBytes;
      const std::size_t size = big ? huge_blocks::kBytes : kSlabBytes;
      char* slab = static_cast<char*>(big ? huge_blocks::take() : ::operator new(kSlabBytes));
      if (!big) keepSlab(slab);
      slabBytes[c] += size;
      carve[c] = slab;
      carveEnd[c] = slab + size - size % bytes;
    }
    void* b = carve[c];
    carve[c] += bytes;
    return b;
  }
  void give(void* block, std::size_t c) noexcept {
    auto* b = static_cast<FreeBlock*>(block);
    b->next = free[c];
    free[c] = b;
  }
};

// Trivially destructible, so a component freed during the thread's exit
// still finds its list.
thread_local Lists lists;

}  // namespace

bool pooled() noexcept { return ARBOOK_COMPONENT_POOL != 0; }

void* take(std::size_t size) {
  if (!ARBOOK_COMPONENT_POOL || size == 0 || size > kLargest) return ::operator new(size);
  return lists.take((size - 1) / kStep);
}

void give(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (!ARBOOK_COMPONENT_POOL || size == 0 || size > kLargest) {
    ::operator delete(block);
    return;
  }
  lists.give(block, (size - 1) / kStep);
}

}  // namespace platform::component_memory
