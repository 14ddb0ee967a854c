// Components take their memory from per-size free lists: blocks are
// distinct, aligned, reused once freed, and sizes past the lists' largest or
// over-aligned classes still get proper memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/component_memory.hpp"

namespace {

namespace memory = platform::component_memory;

bool aligned(const void* p, std::size_t to) { return reinterpret_cast<std::uintptr_t>(p) % to == 0; }

TEST(ComponentMemory, BlocksAreDistinctAlignedAndReusedOnceFreed) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{200},
                                 memory::kLargest, memory::kLargest + 1, std::size_t{100000}}) {
    SCOPED_TRACE(size);
    std::vector<void*> blocks;
    std::set<const char*> seen;
    // More than one slab's worth of the small sizes.
    for (int i = 0; i < 5000; ++i) {
      void* b = memory::take(size);
      ASSERT_TRUE(aligned(b, 16));
      ASSERT_TRUE(seen.insert(static_cast<const char*>(b)).second);
      blocks.push_back(b);
    }
    // Writing every byte of every block shows no overlap (the sanitizers and
    // the last check would catch one).
    for (std::size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], static_cast<int>(i & 0xff), size);
    for (std::size_t i = 0; i < blocks.size(); ++i)
      ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[size - 1], static_cast<unsigned char>(i & 0xff));
    void* last = blocks.back();
    for (void* b : blocks) memory::give(b, size);
    if (memory::pooled() && size <= memory::kLargest) {
      EXPECT_EQ(memory::take(size), last);  // the block freed last comes first
      memory::give(last, size);
    }
  }
}

struct Small : platform::Component {
  int value = 7;
};
struct alignas(64) Wide : platform::Component {
  float lanes[16] = {};
};
struct Big : platform::Component {
  char bytes[4096] = {};
};

TEST(ComponentMemory, ComponentsOfEveryKindAreMadeAndFreedThroughIt) {
  std::vector<std::unique_ptr<platform::Component>> made;
  for (int i = 0; i < 300; ++i) {
    made.push_back(std::make_unique<Small>());
    auto wide = std::make_unique<Wide>();
    EXPECT_TRUE(aligned(wide.get(), 64));
    made.push_back(std::move(wide));
    made.push_back(std::make_unique<Big>());
  }
  EXPECT_EQ(static_cast<Small&>(*made[0]).value, 7);
  made.clear();  // freed through the base class, each with its own size
  EXPECT_EQ(std::make_unique<Small>()->value, 7);
}

}  // namespace
