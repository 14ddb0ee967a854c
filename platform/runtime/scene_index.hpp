#pragma once
// The engine's index of the running scene: objects by path and by name, and
// page anchors by page. The engine keeps it in step as objects join the
// scene and end, so a lookup costs a few hash probes, never a walk over the
// scene; it answers exactly as a walk in tree order would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/runtime/flat_map.hpp"

namespace platform {

class SceneObject;
class PageAnchor;

class SceneIndex {
 public:
  SceneIndex();
  ~SceneIndex();
  SceneIndex(const SceneIndex&) = delete;
  SceneIndex& operator=(const SceneIndex&) = delete;

  // `root` and everything under it joined the scene (roots in the order
  // they join the engine's list, children after their parent).
  void addTree(SceneObject& root);
  // One object joined (its children, if any, are added on their own).
  void add(SceneObject& object);
  // Components were added to a live object: page anchors among them join.
  void addComponents(SceneObject& object);
  // The object ends (its children are removed on their own).
  void remove(SceneObject& object);
  // Every object ends at once: the same as removing each, in one pass.
  void clear();
  // Room for `more` objects joining, so that a scene's load grows no table.
  void reserve(std::size_t more);
  // Objects in the index.
  std::size_t size() const { return objects_; }

  // Object by path from the top of the scene ("Book/Pages/bat"): the first
  // top-level object of that name, then its first child of the next name,
  // and so on. Null when there is none.
  SceneObject* find(std::string_view path) const;
  // Live objects called `name`.
  std::size_t countNamed(std::string_view name) const;
  // The first anchor in tree order whose page is `page` (and that is the
  // first anchor on its object), or null.
  PageAnchor* page(std::string_view page);
  // Changes whenever a page anchor joins or ends, so callers may keep what
  // page() gave them until it changes.
  std::uint64_t pagesVersion() const { return pagesVersion_; }

 private:
  struct Key {
    const SceneObject* parent;
    std::string_view name;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  // Siblings of one name, in the order they joined (which is sibling order).
  // The key views the name of the first of them.
  struct Siblings {
    SceneObject* first = nullptr;
    std::vector<SceneObject*> more;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  void addAnchors(SceneObject& object);
  void rebuildPages();
  PageAnchor* firstValid(std::string_view page, bool& stale) const;

  struct PointerHash {
    std::size_t operator()(const SceneObject* o) const noexcept { return reinterpret_cast<std::uintptr_t>(o); }
  };

  FlatMap<Key, Siblings, KeyHash, std::equal_to<>> children_;
  FlatMap<const SceneObject*, std::uint64_t, PointerHash, std::equal_to<>> rootOrder_;
  std::uint64_t nextRoot_ = 0;
  FlatMap<std::string, std::size_t, TextHash, std::equal_to<>> names_;
  std::size_t objects_ = 0;
  std::unordered_set<PageAnchor*> anchors_;
  std::unordered_map<std::string, std::vector<PageAnchor*>, TextHash, std::equal_to<>> pages_;
  std::uint64_t pagesVersion_ = 0;
};

}  // namespace platform
