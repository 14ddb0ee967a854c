#pragma once
// The one depth-first walk over scene objects: parents before their children,
// siblings in order. The visitor says, for each object, whether to go into
// its children, pass over them, or stop the whole walk.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/object.hpp"
#include "platform/core/prefetch.hpp"

namespace platform {

enum class Walk { Into, Over, Stop };

// For passes over a list of objects larger than the caches: asks for the
// object a few places on (ahead, or behind for a pass in reverse), so that
// its cache miss overlaps with the work on the ones before it.
inline constexpr std::size_t kPrefetchDistance = 16;
inline void prefetchAhead(std::span<SceneObject* const> list, std::size_t i) {
  if (i + kPrefetchDistance < list.size() && list[i + kPrefetchDistance])
    prefetch(list[i + kPrefetchDistance]);
}
inline void prefetchBehind(std::span<SceneObject* const> list, std::size_t i) {
  if (i >= kPrefetchDistance && list[i - kPrefetchDistance]) prefetch(list[i - kPrefetchDistance]);
}
// A walk that does little with each object gets to it sooner: it asks
// further ahead.
inline constexpr std::size_t kWalkPrefetchDistance = 64;

// Visits every object of the trees under `roots`; returns false when the
// visitor stopped the walk. The stack holds one entry per level of depth, so
// deep trees cost no recursion. With `Ahead`, for walks over scenes larger
// than the caches that do little with each object, each object asks for
// its sibling kWalkPrefetchDistance places on.
template <bool Ahead = false, class Visit>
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
    if constexpr (Ahead)
      if (level.next + kWalkPrefetchDistance < list.size()) prefetch(list[level.next + kWalkPrefetchDistance]);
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
