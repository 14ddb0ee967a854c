#pragma once
// Where scene objects live. Entries are never freed while the process runs:
// an entry is recycled for a new object with a new generation, so old
// references read as empty instead of dangling.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/object.hpp"

namespace platform {

class ObjectArena {
 public:
  static ObjectArena& instance() {
    static ObjectArena arena;
    return arena;
  }
  SceneObject* take() {
    if (!free_.empty()) {
      SceneObject* o = free_.back();
      free_.pop_back();
      return o;
    }
    if (used_ == kChunk) {
      chunks_.emplace_back(new SceneObject[kChunk]);
      used_ = 0;
    }
    return &chunks_.back()[used_++];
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
    o->tag_.clear();
    o->path_.clear();
    free_.push_back(o);
  }

 private:
  // Objects are made in chunks, next to each other in memory: a pass over
  // a big scene then reads memory in order.
  static constexpr std::size_t kChunk = 256;
  std::vector<std::unique_ptr<SceneObject[]>> chunks_;
  std::size_t used_ = kChunk;  // objects handed out from the last chunk
  std::vector<SceneObject*> free_;
};

}  // namespace platform
