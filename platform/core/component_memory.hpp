#pragma once
// Memory for components. Every component is its own allocation, and a scene
// of 100,000 objects makes and frees 100,000 of them in one go; through the
// general allocator that costs free-list sorting and merging that grows with
// the heap. Here each size (in steps of 16 bytes, up to kLargest) has its own
// list of free blocks, carved from slabs that are kept for the life of the
// process: making a component pops a block, freeing it pushes the block back,
// and the components of one scene lie next to each other. Slabs are 64 KiB
// until a size has taken a huge page's worth, then huge blocks
// (huge_blocks.hpp).
//
// Lists are per thread, so no lock is taken; a block freed on another thread
// joins that thread's list. In builds with AddressSanitizer every block comes
// from the general allocator instead, so that a component used after it was
// freed is still reported.
#include <cstddef>
#include <new>

namespace platform::component_memory {

inline constexpr std::size_t kLargest = 1024;

void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;
// Whether blocks are pooled (false in AddressSanitizer builds).
bool pooled() noexcept;

// The same lists for the small arrays that come and go with components (an
// object's list of its components): a big scene's teardown then frees them
// without the general allocator's sorting and merging of freed blocks.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(take(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace platform::component_memory
