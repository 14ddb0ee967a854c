#pragma once
// The engine's index of the running scene: objects by path and by name, and
// page anchors by page. The engine keeps it in step as objects join the
// scene and end, so a lookup costs a few hash probes, never a walk over the
// scene; it answers exactly as a walk in tree order would.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/runtime/hash_slots.hpp"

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
  // Objects joined, in the order add() would take them (a scene's load).
  void addAll(std::span<SceneObject* const> objects);
  // The same, where `byParentAndName` already finds each of the objects by
  // its parent and name (places in `objects`, no two objects alike; see
  // SceneBuilder::takeTable). An empty index takes the table over as its
  // own and only lists the objects, so that a big scene's load does not
  // hash every object a second time, and gives back its old table, emptied,
  // for the next load to reuse; otherwise it adds the objects one by one.
  void adoptAll(std::span<SceneObject* const> objects, HashSlots& byParentAndName);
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
  // Siblings of one name, in the order they joined (which is sibling order).
  struct Siblings {
    SceneObject* first = nullptr;
    std::vector<SceneObject*> more;
  };
  Siblings* siblings(const SceneObject* parent, std::string_view name);
  const Siblings* siblings(const SceneObject* parent, std::string_view name) const;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  // The bookkeeping of an object joining, once it is in the sibling table.
  void joined(SceneObject& object);
  void addAnchors(SceneObject& object);
  void rebuildPages();
  PageAnchor* firstValid(std::string_view page, bool& stale) const;


  // Children by parent and name: places in entries_ (freed ones are listed
  // in freeEntries_ for reuse).
  HashSlots children_;
  std::vector<Siblings> entries_;
  std::vector<std::uint32_t> freeEntries_;

  std::uint64_t nextRoot_ = 0;
  // Live objects by name, counted only once someone asks (scripts do; a
  // scene's load does not), then kept in step until the scene ends.
  mutable std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> names_;
  mutable bool namesCounted_ = false;
  void countNames() const;
  std::size_t objects_ = 0;
  std::unordered_set<PageAnchor*> anchors_;
  std::unordered_map<std::string, std::vector<PageAnchor*>, TextHash, std::equal_to<>> pages_;
  std::uint64_t pagesVersion_ = 0;
};

}  // namespace platform
