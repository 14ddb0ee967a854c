#pragma once
// Where scene objects live. Entries are never freed while the process runs:
// an entry is recycled for a new object with a new generation, so old
// references read as empty instead of dangling.
#include <cstddef>
#include <new>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/huge_blocks.hpp"
#include "platform/core/object.hpp"

namespace platform {

class ObjectArena {
 public:
  static ObjectArena& instance() {
    static ObjectArena arena;
    return arena;
  }
  ObjectArena() = default;
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;
  ~ObjectArena() {
    for (const Chunk& c : chunks_) {
      for (std::size_t i = 0; i < c.count; ++i) c.objects[i].~SceneObject();
      if (!c.huge) ::operator delete(c.objects, std::align_val_t{alignof(SceneObject)});
    }
  }

  SceneObject* take() {
    if (!free_.empty()) {
      SceneObject* o = free_.back();
      free_.pop_back();
      return o;
    }
    if (chunks_.empty() || used_ == chunks_.back().count) addChunk();
    return &chunks_.back().objects[used_++];
  }
  void give(SceneObject* o) {
    o->alive_ = false;
    o->doomed_ = false;
    ++o->generation_;
    o->components_.clear();
    o->children_.clear();
    o->parent_ = nullptr;
    o->engine_ = nullptr;
    o->activeListener_ = nullptr;
    o->name_.clear();
    // The tag and path (on the next cache line) are set afresh when the
    // entry is taken again.
    free_.push_back(o);
  }

 private:
  // Objects are made in chunks, next to each other in memory: a pass over
  // a big scene then reads memory in order. Small chunks first; once the
  // arena holds a huge page's worth of objects, each chunk fills a huge block.
  struct Chunk {
    SceneObject* objects;
    std::size_t count;
    bool huge;
  };
  static constexpr std::size_t kSmallChunk = 256;
  static constexpr std::size_t kHugeChunk = huge_blocks::kBytes / sizeof(SceneObject);

  void addChunk() {
    const bool huge = made_ * sizeof(SceneObject) >= huge_blocks::kBytes;
    const std::size_t count = huge ? kHugeChunk : kSmallChunk;
    if (chunks_.size() == chunks_.capacity()) chunks_.reserve(2 * chunks_.size() + 8);  // so that the push cannot throw
    void* memory = huge ? huge_blocks::take()
                        : ::operator new(count * sizeof(SceneObject), std::align_val_t{alignof(SceneObject)});
    // Nothing in making an object throws, so no chunk is ever half made.
    auto* objects = static_cast<SceneObject*>(memory);
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(objects + i)) SceneObject;
    chunks_.push_back({objects, count, huge});
    made_ += count;
    used_ = 0;
  }

  std::vector<Chunk> chunks_;
  std::size_t used_ = 0;  // objects handed out from the last chunk
  std::size_t made_ = 0;  // objects in every chunk
  std::vector<SceneObject*> free_;
};

}  // namespace platform
