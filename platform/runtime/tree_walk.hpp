#pragma once
// The one depth-first walk over scene objects: parents before their children,
// siblings in order. The visitor says, for each object, whether to go into
// its children, pass over them, or stop the whole walk.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/object.hpp"

namespace platform {

enum class Walk { Into, Over, Stop };

// For passes over a list of objects larger than the caches. A miss costs
// more than the work on an object, so what a pass reads is asked for ahead,
// in stages, each once the one before it has arrived: the object
// kPrefetchDistance places on, the component list of the one half as far,
// and the first component of the one a quarter as far.
inline constexpr std::size_t kPrefetchDistance = 16;

inline void prefetchStages(std::span<SceneObject* const> list, std::size_t far, std::size_t mid, std::size_t near) {
  if (far < list.size() && list[far]) __builtin_prefetch(list[far], 1);
  if (mid < list.size() && list[mid]) __builtin_prefetch(list[mid]->components().data());
  if (near < list.size() && list[near] && !list[near]->components().empty())
    __builtin_prefetch(list[near]->components().front().get(), 1);
}
// For a pass from first to last, at place `i`.
inline void prefetchAhead(std::span<SceneObject* const> list, std::size_t i) {
  constexpr std::size_t d = kPrefetchDistance;
  prefetchStages(list, i + d, i + d / 2, i + d / 4);
}
// For a pass from last to first, at place `i` (places before 0 are skipped).
inline void prefetchBehind(std::span<SceneObject* const> list, std::size_t i) {
  constexpr std::size_t d = kPrefetchDistance;
  const auto back = [&](std::size_t k) { return i >= k ? i - k : list.size(); };
  prefetchStages(list, back(d), back(d / 2), back(d / 4));
}

// Visits every object of the trees under `roots`; returns false when the
// visitor stopped the walk. The stack holds one entry per level of depth, so
// deep trees cost no recursion.
template <class Visit>
bool walkTree(std::span<SceneObject* const> roots, Visit&& visit) {
  struct Level {
    const std::vector<SceneObject*>* siblings;
    std::size_t next;
  };
  std::vector<Level> stack;
  stack.push_back({nullptr, 0});
  auto listOf = [&](const Level& l) -> std::span<SceneObject* const> {
    return l.siblings ? std::span<SceneObject* const>(*l.siblings) : roots;
  };
  while (!stack.empty()) {
    Level& level = stack.back();
    const std::span<SceneObject* const> list = listOf(level);
    if (level.next == list.size()) {
      stack.pop_back();
      continue;
    }
    SceneObject* o = list[level.next++];
    switch (visit(*o)) {
      case Walk::Stop: return false;
      case Walk::Over: break;
      case Walk::Into:
        if (!o->children().empty()) stack.push_back({&o->children(), 0});
        break;
    }
  }
  return true;
}

// Every object of the trees under `roots`, in walk order, appended to `out`.
inline void collectTree(std::span<SceneObject* const> roots, std::vector<SceneObject*>& out) {
  walkTree(roots, [&](SceneObject& o) {
    out.push_back(&o);
    return Walk::Into;
  });
}

}  // namespace platform
