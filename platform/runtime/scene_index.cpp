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
  Siblings& s = children_[Key{object.parent(), object.name()}];
  if (!s.first) s.first = &object;
  else s.more.push_back(&object);
  if (!object.parent()) rootOrder_.emplace(&object, nextRoot_++);
  if (auto it = names_.find(std::string_view(object.name())); it != names_.end()) ++it->second;
  else names_.emplace(object.name(), 1);
  addAnchors(object);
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
  if (auto it = children_.find(Key{object.parent(), object.name()}); it != children_.end()) {
    Siblings& s = it->second;
    if (s.first == &object) {
      if (s.more.empty()) {
        children_.erase(it);
      } else {
        s.first = s.more.front();
        s.more.erase(s.more.begin());
        // The key's name points into the ending object's name: point it at
        // the name of the sibling that now comes first.
        auto node = children_.extract(it);
        node.key().name = node.mapped().first->name();
        children_.insert(std::move(node));
      }
    } else if (auto m = std::find(s.more.begin(), s.more.end(), &object); m != s.more.end()) {
      s.more.erase(m);
    } else {
      return;  // never joined (a staged object)
    }
  } else {
    return;
  }
  if (!object.parent()) rootOrder_.erase(&object);
  if (auto it = names_.find(std::string_view(object.name())); it != names_.end() && --it->second == 0)
    names_.erase(it);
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
    const auto it = children_.find(Key{parent, path.substr(0, slash)});
    if (it == children_.end()) return nullptr;
    o = it->second.first;
    if (slash == std::string_view::npos) return o;
    path.remove_prefix(slash + 1);
    parent = o;
  }
}

std::size_t SceneIndex::countNamed(std::string_view name) const {
  const auto it = names_.find(name);
  return it == names_.end() ? 0 : it->second;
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
          const auto at = rootOrder_.find(r);
          return at == rootOrder_.end() ? ~std::uint64_t{0} : at->second;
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
