#include "platform/runtime/scene_index.hpp"

#include <algorithm>

#include "platform/core/object.hpp"
#include "platform/runtime/tracker.hpp"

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

std::size_t SceneIndex::KeyHash::operator()(const Key& k) const noexcept {
  return std::hash<std::string_view>{}(k.name) ^ (std::hash<const void*>{}(k.parent) * 0x9e3779b97f4a7c15ull);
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
  Siblings& s = *children_.tryEmplace(Key{object.parent(), object.name()}).first;
  if (!s.first) s.first = &object;
  else s.more.push_back(&object);
  if (!object.parent()) rootOrder_.tryEmplace(&object, nextRoot_++);
  ++*names_.tryEmplace(std::string_view(object.name()), std::size_t{0}).first;
  ++objects_;
  addAnchors(object);
}

void SceneIndex::reserve(std::size_t more) {
  children_.reserve(children_.size() + more);
  rootOrder_.reserve(rootOrder_.size() + more);
  names_.reserve(names_.size() + more);
}

void SceneIndex::clear() {
  children_.clear();
  rootOrder_.clear();
  names_.clear();
  objects_ = 0;
  if (!anchors_.empty()) {
    anchors_.clear();
    pages_.clear();
    ++pagesVersion_;
  }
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
  const Key key{object.parent(), object.name()};
  Siblings* s = children_.find(key);
  if (!s) return;
  if (s->first == &object) {
    if (s->more.empty()) {
      children_.erase(key);
    } else {
      s->first = s->more.front();
      s->more.erase(s->more.begin());
      // The key's name points into the ending object's name: point it at
      // the name of the sibling that now comes first (the same text).
      children_.keyAt(key)->name = s->first->name();
    }
  } else if (auto m = std::find(s->more.begin(), s->more.end(), &object); m != s->more.end()) {
    s->more.erase(m);
  } else {
    return;  // never joined (a staged object)
  }
  --objects_;
  if (!object.parent()) rootOrder_.erase(&object);
  const std::string_view name(object.name());
  if (std::size_t* n = names_.find(name); n && --*n == 0) names_.erase(name);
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
    const Siblings* s = children_.find(Key{parent, path.substr(0, slash)});
    if (!s) return nullptr;
    o = s->first;
    if (slash == std::string_view::npos) return o;
    path.remove_prefix(slash + 1);
    parent = o;
  }
}

std::size_t SceneIndex::countNamed(std::string_view name) const {
  const std::size_t* n = names_.find(name);
  return n ? *n : 0;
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
        treeBefore(&a->object(), &best->object(), [this](const SceneObject* r) {
          const std::uint64_t* at = rootOrder_.find(r);
          return at ? *at : ~std::uint64_t{0};
        }))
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
