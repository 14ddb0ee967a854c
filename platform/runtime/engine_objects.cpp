#include "platform/runtime/engine.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/runtime/object_arena.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/runtime/tree_walk.hpp"

namespace platform {

// ---------------------------------------------------------------- objects

SceneObject& Engine::allocate(std::string name, SceneObject* parent, int scene) {
  SceneObject* o = ObjectArena::instance().take();
  o->engine_ = this;
  o->activeListener_ = this;
  o->alive_ = true;
  o->pendingRemoval_ = false;
  o->active_ = true;
  o->localPosition_ = Vec3(0.0f);
  o->localRotation_ = Quat(1.0f, 0.0f, 0.0f, 0.0f);
  o->localScale_ = Vec3(1.0f);
  o->cache_ = 0;
  o->tag_.clear();
  o->path_ = parent ? parent->path_ + "/" + name : name;
  o->name_ = std::move(name);
  o->parent_ = parent;
  o->scene_ = parent ? parent->scene_ : scene;
  if (parent) parent->children_.push_back(o);
  return *o;
}

void Engine::countMade(std::size_t objects) {
  if (!inFrame_) return;
  if (madeThisFrame_ + objects > kMaxObjectsPerFrame)
    throw std::length_error(
        fmt::format("too many objects made in one frame: the limit is {}", kMaxObjectsPerFrame));
  madeThisFrame_ += objects;
}

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
  countMade(1);
  SceneObject& o = allocate(std::move(name), parent, sceneId_);
  if (!parent) roots_.push_back(&o);
  index_.add(o);
  return o;
}

SceneObject& Engine::stageObject(std::string name, SceneObject* parent, int sceneId) {
  return allocate(std::move(name), parent, sceneId);
}

Component& Engine::stageComponent(SceneObject& object, const ClassInfo& info) { return attach(object, info, false); }

Component& Engine::attach(SceneObject& object, const ClassInfo& info, bool withRequired) {
  // Components the class requires and the object lacks go on first.
  if (withRequired)
    for (const ClassRequirement& r : info.required)
      if (!r.present(object)) attach(object, *r.info);
  std::unique_ptr<Component> c = info.create();
  c->object_ = &object;
  c->info_ = &info;
  object.components_.push_back(std::move(c));
  return *object.components_.back();
}

void Engine::stageRequired(SceneObject& object) {
  auto& list = object.components_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (const ClassRequirement& r : list[i]->info_->required) {
      if (r.present(object)) continue;
      // Just before the component that needs it, as if it had been listed there.
      std::unique_ptr<Component> c = r.info->create();
      c->object_ = &object;
      c->info_ = r.info;
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(c));
      ++i;
    }
  }
}

Component& Engine::addComponent(SceneObject& object, const ClassInfo& info) {
  const std::size_t before = object.components_.size();
  Component& c = attach(object, info);
  index_.addComponents(object);
  // The component and any it required, in the order they joined the object.
  for (std::size_t i = before; i < object.components_.size(); ++i) runCreation(*object.components_[i]);
  return c;
}

void Engine::runCreation(Component& c) {
  if (inStartPass_) c.startFrame_ = frame_ + 1;
  pendingStart_.push_back(&c);
  startCheck_ = true;
  contain(c, "create", [&] { c.onCreate(); });
}

void Engine::runCreationSteps(const std::vector<SceneObject*>& created) {
  pendingStart_.reserve(pendingStart_.size() + created.size());
  for (std::size_t k = 0; k < created.size(); ++k) {
    prefetchAhead(created, k);
    SceneObject* o = created[k];
    for (std::size_t i = 0; i < o->components_.size(); ++i) runCreation(*o->components_[i]);
  }
}

void Engine::remove(SceneObject* object) {
  if (!object || !object->alive_ || object->pendingRemoval_) return;
  object->pendingRemoval_ = true;
  removals_.push_back(object);
}

void Engine::keepAcrossScenes(SceneObject& object) {
  SceneObject* root = &object;
  while (root->parent_) root = root->parent_;
  walkTree(std::span<SceneObject* const>(&root, 1), [](SceneObject& o) {
    o.scene_ = kKeptScene;
    return Walk::Into;
  });
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  walkTree(roots_, [&](SceneObject& o) {
    if (!o.active_) return Walk::Over;  // a hidden object hides its whole subtree
    if (o.tag_ != tag) return Walk::Into;
    found = &o;
    return Walk::Stop;
  });
  return found;
}

SceneObject* Engine::find(std::string_view path) const { return index_.find(path); }

void Engine::destroyObjects(const std::vector<SceneObject*>& subtreeRoots) {
  std::vector<SceneObject*> tops;
  tops.reserve(subtreeRoots.size());
  bool allTop = true;
  for (std::size_t i = 0; i < subtreeRoots.size(); ++i) {
    prefetchAhead(subtreeRoots, i);
    SceneObject* r = subtreeRoots[i];
    if (r && r->alive_ && !r->doomed_) {
      r->doomed_ = true;
      tops.push_back(r);
      allTop = allTop && !r->parent_;
    }
  }
  if (tops.empty()) return;
  if (allTop) std::erase_if(roots_, [](SceneObject* r) { return r->doomed_; });
  endTrees(tops, allTop, /*wholeScene=*/false);
}

void Engine::endTrees(const std::vector<SceneObject*>& tops, bool allTop, bool wholeScene) {
  // Every step is one pass over the doomed objects or over a list they are
  // in, so ending a scene costs time in proportion to its objects.
  // Mark first, then drop every list entry, then free: nothing points at a
  // freed component at any moment. Marking is done in the walk that
  // collects the objects, so a big scene is read once for both. When the
  // whole scene ends, a component reads as ended through its object's mark
  // and the walk need not reach the components at all.
  std::vector<SceneObject*> doomed;
  if (wholeScene) doomed.reserve(index_.size());
  bool any = false;
  walkTree</*Ahead=*/true>(tops, [&](SceneObject& o) {
    doomed.push_back(&o);
    o.doomed_ = true;
    if (!wholeScene)
      for (auto& c : o.components_) {
        c->removed_ = true;
        any = true;
      }
    return Walk::Into;
  });
  // Distinct top-level objects hold disjoint trees, so then `doomed` holds
  // no object twice, and its size tells whether every object is ending.
  const bool everything = wholeScene || (allTop && doomed.size() == index_.size());
  if (everything) {
    // Nothing outlives this (a whole scene ending with no object kept):
    // every listed component is ending, and the lists empty without reading them.
    pendingStart_.clear();
    ticking_.clear();
    routines_.dropEnded();
  } else if (any) {
    std::erase_if(pendingStart_, [](Component* c) { return c && c->removed_; });
    std::erase_if(ticking_, [](Component* c) { return c->removed_; });
    routines_.dropEnded();
  }
  // Out of the parents' child lists: one pass over each parent's list.
  if (!allTop) {
    std::vector<SceneObject*> parents;
    bool anyTop = false;
    for (SceneObject* r : tops) {
      if (SceneObject* p = r->parent_) {
        if (p->alive_ && !p->doomed_) parents.push_back(p);
      } else {
        anyTop = true;
      }
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (SceneObject* p : parents) std::erase_if(p->children_, [](SceneObject* c) { return c->doomed_; });
    if (anyTop) std::erase_if(roots_, [](SceneObject* r) { return r->doomed_; });
  }
  // A whole scene ending empties the index in one pass.
  if (everything)
    index_.clear();
  else
    for (SceneObject* o : doomed) index_.remove(*o);
  // Children before parents, so components see their parents while ending;
  // an object goes back to the arena as soon as its components have ended.
  // Given back last to first, the objects are handed out again in walk order.
  ObjectArena& arena = ObjectArena::instance();
  for (std::size_t i = doomed.size(); i-- > 0;) {
    // In a big scene each step below misses: the object's two cache lines,
    // its list of components, the first component. Each is asked for a few
    // objects early, once what leads to it has arrived.
    prefetchBehind(doomed, i);
    if (i >= kPrefetchDistance) prefetch(reinterpret_cast<const char*>(doomed[i - kPrefetchDistance]) + 64);
    if (i >= kPrefetchDistance / 2)
      if (const auto& list = doomed[i - kPrefetchDistance / 2]->components_; !list.empty()) prefetch(list.data());
    if (i >= kPrefetchDistance / 4)
      if (const auto& list = doomed[i - kPrefetchDistance / 4]->components_; !list.empty()) prefetch(list.front().get());
    doomed[i]->components_.clear();
    arena.give(doomed[i]);
  }
}

void Engine::discardStaged(const std::vector<SceneObject*>& stagedRoots) {
  std::vector<SceneObject*> doomed;
  collectTree(stagedRoots, doomed);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) (*it)->components_.clear();
  for (SceneObject* o : doomed) ObjectArena::instance().give(o);
}

}  // namespace platform
