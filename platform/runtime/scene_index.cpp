#include "platform/runtime/scene_index.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/object.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/runtime/tree_walk.hpp"

namespace platform {

namespace {

// Whether `a` comes before `b` in a depth-first walk in tree order, given
// the order in which top-level objects joined.
template <class RootOrder>
bool treeBefore(const SceneObject* a, const SceneObject* b, const RootOrder& rootOrder) {
  std::vector<const SceneObject*> pa, pb;
  for (const SceneObject* o = a; o; o = o->parent()) pa.push_back(o);
  for (const SceneObject* o = b; o; o = o->parent()) pb.push_back(o);
  std::size_t i = pa.size(), j = pb.size();
  // Walk down from the tops while both chains agree.
  while (i > 0 && j > 0 && pa[i - 1] == pb[j - 1]) {
    --i;
    --j;
  }
  if (i == 0) return true;   // a is an ancestor of b (or b itself)
  if (j == 0) return false;  // b is an ancestor of a
  const SceneObject* x = pa[i - 1];
  const SceneObject* y = pb[j - 1];
  if (!x->parent()) return rootOrder(x) < rootOrder(y);
  for (const SceneObject* c : x->parent()->children()) {
    if (c == x) return true;
    if (c == y) return false;
  }
  return false;
}

}  // namespace

SceneIndex::SceneIndex() = default;
SceneIndex::~SceneIndex() = default;

const SceneIndex::Siblings* SceneIndex::siblings(const SceneObject* parent, std::string_view name) const {
  const std::uint32_t at = children_.find(hashOfNamed(parent, name), [&](std::uint32_t i) {
    const SceneObject* first = entries_[i].first;
    return first->parent() == parent && first->name() == name;
  });
  return at == HashSlots::kNone ? nullptr : &entries_[at];
}

SceneIndex::Siblings* SceneIndex::siblings(const SceneObject* parent, std::string_view name) {
  return const_cast<Siblings*>(std::as_const(*this).siblings(parent, name));
}

void SceneIndex::addTree(SceneObject& root) {
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    add(*o);
    stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
  }
}

void SceneIndex::add(SceneObject& object) {
  if (Siblings* s = siblings(object.parent(), object.name())) {
    s->more.push_back(&object);
  } else {
    std::uint32_t at;
    if (freeEntries_.empty()) {
      at = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back({&object, {}});
    } else {
      at = freeEntries_.back();
      freeEntries_.pop_back();
      entries_[at].first = &object;
    }
    children_.insert(hashOfNamed(object.parent(), object.name()), at);
  }
  joined(object);
}

void SceneIndex::joined(SceneObject& object) {
  if (!object.parent()) object.joinOrder_ = nextRoot_++;
  if (namesCounted_) ++names_[object.name()];
  ++objects_;
  addAnchors(object);
}

void SceneIndex::addAll(std::span<SceneObject* const> objects) {
  // A big scene's objects and table are larger than the caches: the object
  // kPrefetchDistance places on is asked for early, and the table slot of
  // the one half as far (whose name has arrived by then), so that the
  // misses overlap with the work on this one.
  reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    prefetchAhead(objects, i);
    if (const std::size_t mid = i + kPrefetchDistance / 2; mid < objects.size())
      children_.prefetch(hashOfNamed(objects[mid]->parent(), objects[mid]->name()));
    add(*objects[i]);
  }
}

void SceneIndex::adoptAll(std::span<SceneObject* const> objects, HashSlots& byParentAndName) {
  // With no entry (not even a freed one), the index is empty.
  if (!entries_.empty() || byParentAndName.size() != objects.size()) {
    addAll(objects);
    return;
  }
  // Each object is the first of its name among its siblings: entry i is
  // objects[i], which is where the table leads.
  std::swap(children_, byParentAndName);
  byParentAndName.clear();
  entries_.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    prefetchAhead(objects, i);
    entries_.push_back({objects[i], {}});
    joined(*objects[i]);
  }
}

void SceneIndex::reserve(std::size_t more) {
  children_.reserve(children_.size() + more);
  entries_.reserve(entries_.size() + more);
}

void SceneIndex::clear() {
  children_.clear();
  entries_.clear();
  freeEntries_.clear();
  names_.clear();
  namesCounted_ = false;
  objects_ = 0;
  if (!anchors_.empty()) {
    anchors_.clear();
    pages_.clear();
    ++pagesVersion_;
  }
}

void SceneIndex::countNames() const {
  names_.clear();
  for (const Siblings& s : entries_) {
    if (!s.first) continue;  // a freed entry
    names_[s.first->name()] += 1 + s.more.size();
  }
  namesCounted_ = true;
}

void SceneIndex::addComponents(SceneObject& object) { addAnchors(object); }

void SceneIndex::addAnchors(SceneObject& object) {
  for (const auto& c : object.components())
    if (auto* a = dynamic_cast<PageAnchor*>(c.get()); a && anchors_.insert(a).second) {
      pages_[a->page].push_back(a);
      ++pagesVersion_;
    }
}

void SceneIndex::remove(SceneObject& object) {
  Siblings* s = siblings(object.parent(), object.name());
  if (!s) return;
  if (s->first == &object) {
    if (s->more.empty()) {
      const auto at = static_cast<std::uint32_t>(s - entries_.data());
      children_.erase(hashOfNamed(object.parent(), object.name()), at);
      s->first = nullptr;
      freeEntries_.push_back(at);
    } else {
      s->first = s->more.front();
      s->more.erase(s->more.begin());
    }
  } else if (auto m = std::find(s->more.begin(), s->more.end(), &object); m != s->more.end()) {
    s->more.erase(m);
  } else {
    return;  // never joined (a staged object)
  }
  --objects_;
  const std::string_view name(object.name());
  if (namesCounted_)
    if (auto n = names_.find(name); n != names_.end() && --n->second == 0) names_.erase(n);
  for (const auto& c : object.components())
    if (auto* a = dynamic_cast<PageAnchor*>(c.get()); a && anchors_.erase(a)) {
      if (auto p = pages_.find(std::string_view(a->page)); p != pages_.end()) std::erase(p->second, a);
      ++pagesVersion_;
    }
}

SceneObject* SceneIndex::find(std::string_view path) const {
  const SceneObject* parent = nullptr;
  SceneObject* o = nullptr;
  while (true) {
    const std::size_t slash = path.find('/');
    const Siblings* s = siblings(parent, path.substr(0, slash));
    if (!s) return nullptr;
    o = s->first;
    if (slash == std::string_view::npos) return o;
    path.remove_prefix(slash + 1);
    parent = o;
  }
}

std::size_t SceneIndex::countNamed(std::string_view name) const {
  if (!namesCounted_) countNames();
  const auto n = names_.find(name);
  return n == names_.end() ? 0 : n->second;
}

PageAnchor* SceneIndex::firstValid(std::string_view page, bool& stale) const {
  stale = false;
  const auto it = pages_.find(page);
  if (it == pages_.end()) return nullptr;
  PageAnchor* best = nullptr;
  for (PageAnchor* a : it->second) {
    // Code may have written another page name since the anchor joined.
    if (!anchors_.contains(a) || a->page != page) {
      stale = true;
      continue;
    }
    // A walk looks only at the first anchor on each object.
    if (a->object().getComponent<PageAnchor>() != a) continue;
    if (!best ||
        treeBefore(&a->object(), &best->object(), [](const SceneObject* r) { return r->joinOrder_; }))
      best = a;
  }
  return best;
}

PageAnchor* SceneIndex::page(std::string_view page) {
  bool stale = false;
  if (PageAnchor* a = firstValid(page, stale); a && !stale) return a;
  // Not found, or names changed since the anchors joined: index the names
  // they carry now, then look once more.
  rebuildPages();
  return firstValid(page, stale);
}

void SceneIndex::rebuildPages() {
  pages_.clear();
  for (PageAnchor* a : anchors_) pages_[a->page].push_back(a);
  ++pagesVersion_;
}

}  // namespace platform
