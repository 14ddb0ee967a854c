#include "platform/runtime/engine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/content.hpp"
#include "platform/runtime/object_arena.hpp"
#include "platform/runtime/scene_data.hpp"
#include "platform/runtime/scene_loading.hpp"
#include "platform/runtime/template_store.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/runtime/tree_walk.hpp"

namespace platform {

// ---------------------------------------------------------------- component calls

void Component::startRoutine(Routine routine, std::string_view name) {
  engine().startRoutine(*this, std::move(routine), name);
}

bool Component::startRoutine(std::string_view name) {
  const RoutineInfo* info = info_ ? info_->routine(name) : nullptr;
  if (!info) {
    engine().log().error(fmt::format("{} has no routine named '{}'", info_ ? info_->name : "component", name));
    return false;
  }
  engine().startRoutine(*this, info->make(*this), info->name);
  return true;
}

void Component::stopAllRoutines() { engine().stopRoutines(*this); }

// ---------------------------------------------------------------- page anchors

// The anchor's calls that reach the engine live here, so that the tracker's
// own unit needs nothing above the core.
void PageAnchor::setTracked(bool tracked) {
  if (tracked == tracked_) return;
  tracked_ = tracked;
  if (tracked) everFound_ = true;
  Engine& e = engine();
  e.notifyPageEvent(*this, tracked, false);
  e.fire(tracked ? onFound : onLost);
  e.notifyPageEvent(*this, tracked, true);
}

PageAnchor* findPageAnchor(Engine& engine, std::string_view page) { return engine.index().page(page); }

// ---------------------------------------------------------------- engine

Engine::Engine()
    : tracker_(std::make_unique<ScriptedTracker>()),
      routines_(*this),
      templates_(std::make_unique<TemplateStore>()),
      switcher_(*this, log_) {
  log_.setListener([this](LogLevel level, std::string_view message) {
    for (EngineObserver* o : observers_) o->onLog(level, message);
  });
}

Engine::~Engine() {
  switcher_.cancelAll();  // joins worker threads
  std::vector<SceneObject*> all = roots_;
  log_.setListener({});
  observers_.clear();
  destroyObjects(all);
}

std::size_t Engine::objectCount() const {
  std::size_t n = 0;
  walkTree(roots_, [&](SceneObject&) {
    ++n;
    return Walk::Into;
  });
  return n;
}

// ---------------------------------------------------------------- the frame

void Engine::step() { step(fixedStep_); }

void Engine::step(float dt) {
  struct InFrame {
    bool& flag;
    explicit InFrame(bool& f) : flag(f) { flag = true; }
    ~InFrame() { flag = false; }
  } inFrame(inFrame_);
  beginFrame(dt);
  startPhase();    // 0. a scene that has just taken over starts before any event
  inputPhase();    // 1.
  trackerPhase();  // 2.
  startPhase();    // 3. components shown or added since phase 0
  tickPhase();     // 4.
  routinePhase();  // 5.
  removalPhase();  // 6.
  loadingPhase();  // 7.
  switchPhase();   // 8.
}

void Engine::beginFrame(float dt) {
  ++frame_;
  if (!firstFrame_) time_ += deltaTime_;
  firstFrame_ = false;
  deltaTime_ = dt;
  madeThisFrame_ = 0;
  if (startsDeferred_) {
    startsDeferred_ = false;
    startCheck_ = true;
  }
  for (EngineObserver* o : observers_) o->onFrame(frame_, time_);
}

void Engine::inputPhase() {
  input_ = nextInput_;
  nextInput_.down = {};
  nextInput_.keysDown = {};
  std::erase_if(nextInput_.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  for (Touch& t : nextInput_.touches) t.phase = TouchPhase::Stationary;

  presses_.swap(pendingPresses_);
  for (const Vec3& point : pendingPressPoints_)
    if (picker_)
      if (SceneObject* hit = picker_(point)) presses_.emplace_back(hit);
  pendingPressPoints_.clear();
  for (const ObjectRef& ref : presses_) {
    SceneObject* target = ref.get();
    if (!target || !target->activeInHierarchy()) continue;
    pressed_ = target;
    for (std::size_t i = 0; i < target->components_.size(); ++i) {
      Component& c = *target->components_[i];
      contain(c, "press", [&] { c.onPress(); });
    }
  }
  presses_.clear();
  if (pendingRelease_) {
    pendingRelease_ = false;
    if (SceneObject* target = pressed_.get()) {
      for (std::size_t i = 0; i < target->components_.size(); ++i) {
        Component& c = *target->components_[i];
        contain(c, "release", [&] { c.onRelease(); });
      }
    }
    pressed_ = {};
  }
  runningActions_.swap(actions_);
  for (auto& a : runningActions_) a();
  runningActions_.clear();
}

void Engine::trackerPhase() { tracker_->update(*this); }

void Engine::startPhase() {
  // A component made during this pass (by a scene-start step) waits for the
  // next frame, so a chain of objects that make more grows one step a frame.
  struct InPass {
    bool& flag;
    explicit InPass(bool& f) : flag(f) { flag = true; }
    ~InPass() { flag = false; }
  } inPass(inStartPass_);
  // Nothing can start unless a component was added, an object was shown or
  // a frame began that deferred components wait for.
  if (!startCheck_) return;
  startCheck_ = false;
  bool startedAny = false;
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->removed_ || c->started_) continue;
    if (c->startFrame_ > frame_) {
      startsDeferred_ = true;
      continue;
    }
    if (!c->object_->activeInHierarchy()) continue;
    c->started_ = true;
    pendingStart_[i] = nullptr;
    startedAny = true;
    if (c->info_->ticks) ticking_.push_back(c);
    contain(*c, "start", [&] { c->onStart(); });
  }
  if (startedAny) std::erase(pendingStart_, nullptr);
}

void Engine::tickPhase() {
  const std::size_t n = ticking_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = ticking_[i];
    if (c->removed_ || !c->object_->activeInHierarchy()) continue;
    contain(*c, "tick", [&] { c->onTick(); });
  }
}

void Engine::routinePhase() { routines_.resumeDue(frame_, time_); }

void Engine::removalPhase() {
  while (!removals_.empty()) {
    std::vector<SceneObject*> batch;
    batch.swap(removals_);
    // Skip objects whose ancestor is also being removed: they end with it.
    std::erase_if(batch, [](SceneObject* o) {
      for (SceneObject* p = o->parent_; p; p = p->parent_)
        if (p->pendingRemoval_) return true;
      return false;
    });
    if (!observers_.empty())
      for (SceneObject* o : batch)
        if (o->alive_) record("object", {{"event", "removed"}, {"path", o->path_}});
    destroyObjects(batch);
  }
}

void Engine::loadingPhase() {
  switcher_.advance();
  for (EngineService* s : serviceOrder_) s->endOfFrame(*this);
}

void Engine::switchPhase() { switcher_.takeOver(); }

// ---------------------------------------------------------------- input

void Engine::queuePress(SceneObject& object) { pendingPresses_.push_back(&object); }
void Engine::queueRelease() { pendingRelease_ = true; }
void Engine::queuePressAt(const Vec3& screenPoint) { pendingPressPoints_.push_back(screenPoint); }
void Engine::queueAction(std::function<void()> action) { actions_.push_back(std::move(action)); }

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
  o->cached_ = o->worldValid_ = o->inverseValid_ = o->rotationValid_ = false;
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

// ---------------------------------------------------------------- scenes

void Engine::setContent(std::shared_ptr<const Content> content) { content_ = std::move(content); }

void Engine::setTracker(std::unique_ptr<PageTracker> tracker) { tracker_ = std::move(tracker); }

bool Engine::switchScene(std::string_view name) { return switcher_.request(content_.get(), name); }

void Engine::openScene(std::string_view name) {
  // From inside a frame (a handler, a tick, a routine) the old scene must not
  // end under the running code: the switch waits for the end of the frame.
  if (inFrame_) {
    switchScene(name);
    return;
  }
  openSceneNow(name);
}

void Engine::openSceneNow(std::string_view name) {
  if (!content_) throw LoadError("no content folder is loaded");
  const int id = nextSceneId_++;
  SceneBuilder builder(*this, *content_, id);
  builder.reuseTable(std::move(spareTable_));
  std::vector<SceneObject*> roots = builder.build(std::string(name));
  replaceScene(std::string(name), std::move(roots), builder.takeBuilt(), builder.takeTable(), id);
}

void Engine::adoptScene(const std::string& name, const nlohmann::json& document, const std::string& file) {
  const int id = nextSceneId_++;
  SceneBuilder builder(*this, *content_, id);
  builder.reuseTable(std::move(spareTable_));
  std::vector<SceneObject*> roots = builder.buildDocument(document, file);
  replaceScene(name, std::move(roots), builder.takeBuilt(), builder.takeTable(), id);
}

void Engine::loadRecord(std::string_view scene, std::string_view event) {
  record("load", {{"scene", scene}, {"event", event}});
}

std::shared_ptr<SceneLoad> Engine::loadSceneInBackground(std::string_view name) {
  return switcher_.startLoad(content_.get(), name);
}

void Engine::replaceScene(std::string name, std::vector<SceneObject*> newRoots, std::vector<SceneObject*> joined,
                          HashSlots byParentAndName, int sceneId) {
  // One pass over the top-level objects sorts out those kept across scenes;
  // the others end with their trees.
  std::vector<SceneObject*> old;
  old.reserve(roots_.size());
  std::size_t kept = 0;
  for (SceneObject* r : roots_) {
    if (r->scene_ == kKeptScene) {
      roots_[kept++] = r;
    } else {
      r->pendingRemoval_ = true;
      old.push_back(r);
    }
  }
  roots_.resize(kept);
  endTrees(old, /*allTop=*/true, /*wholeScene=*/kept == 0);
  std::erase_if(removals_, [](SceneObject* o) { return !o->alive_; });
  sceneId_ = sceneId;
  sceneName_ = std::move(name);
  for (EngineObserver* o : observers_) o->onScene(sceneName_);
  roots_.insert(roots_.end(), newRoots.begin(), newRoots.end());
  // `joined` is in walk order, root by root, as the index and the creation
  // steps take it.
  index_.adoptAll(joined, byParentAndName);
  spareTable_ = std::move(byParentAndName);
  // Every creation step of the new scene runs before any scene-start step.
  runCreationSteps(joined);
}

// ---------------------------------------------------------------- template store

const Template* Engine::loadTemplate(std::string_view name) { return templates_->load(name, content_.get(), log_); }

SceneObject& Engine::instantiate(const Template* t) {
  if (!t) throw NullReference(std::string("template"));
  std::vector<SceneObject*> made = SceneBuilder(*this, *content_, sceneId_).buildDocument(t->document, t->file);
  if (made.size() != 1) {
    discardStaged(made);
    throw LoadError(fmt::format("{}: a template must hold exactly one root object", t->file));
  }
  try {
    std::size_t objects = 0;
    walkTree(made, [&](SceneObject&) {
      ++objects;
      return Walk::Into;
    });
    countMade(objects);
  } catch (...) {
    discardStaged(made);
    throw;
  }
  roots_.push_back(made.front());
  index_.addTree(*made.front());
  record("object", {{"event", "placed"}, {"path", made.front()->path_}, {"template", t->name}});
  std::vector<SceneObject*> created;
  collectTree(made, created);
  runCreationSteps(created);
  return *made.front();
}

// ---------------------------------------------------------------- calls

void Engine::startRoutine(Component& owner, Routine routine, std::string_view name) {
  routines_.start(owner, std::move(routine), name, frame_, time_);
}

void Engine::routineFailed(Component& owner, std::string_view routine, const std::exception_ptr& error) {
  reportFailure(owner, routine, error);
}

void Engine::invoke(const Binding& binding) {
  if (!binding.object.get() || !binding.component || !binding.handler) return;
  Component& c = *binding.component;
  const HandlerInfo& h = *binding.handler;
  // Handlers that fire bindings call back in here. A chain nested deeper
  // than kMostNestedCalls is a cycle the loader could not see: every call
  // left in it returns at once, and the outermost call reports it once.
  static thread_local int depth = 0;
  static thread_local bool stopping = false;
  static thread_local std::string stoppedAt;
  if (stopping) return;
  if (depth >= kMostNestedCalls) {
    stopping = true;
    stoppedAt = fmt::format("{}.{} on '{}'", c.classInfo().name, h.name, binding.object.get()->path());
    return;
  }
  struct Nest {
    int& d;
    explicit Nest(int& x) : d(x) { ++d; }
    ~Nest() { --d; }
  } nest(depth);
  contain(c, h.name, [&] { h.call(c); });
  if (depth == 1 && stopping) {
    stopping = false;
    reportFailure(c, h.name,
                  std::make_exception_ptr(std::runtime_error(fmt::format(
                      "the bindings call each other in a cycle; stopped {} calls deep at {}", kMostNestedCalls,
                      stoppedAt))));
  }
}

void Engine::fire(const EventList& events) {
  for (const Binding& b : events.bindings()) invoke(b);
}

void Engine::reportFailure(Component& component, std::string_view operation, const std::exception_ptr& error) {
  Failure f;
  f.className = component.info_ ? component.info_->name : "component";
  f.operation = std::string(operation);
  try {
    std::rethrow_exception(error);
  } catch (const NullReference& e) {
    std::string_view slot;
    if (e.slot()) {
      slot = component.info_->fieldAt(&component, e.slot());
      // A slot read by a call into another component on the same object.
      for (std::size_t i = 0; slot.empty() && i < component.object_->components_.size(); ++i) {
        Component& other = *component.object_->components_[i];
        slot = other.info_->fieldAt(&other, e.slot());
      }
    }
    f.slot = !slot.empty() ? std::string(slot) : e.description();
    f.message = fmt::format("null reference in {}.{}: {} is empty or gone", f.className, f.operation,
                            f.slot.empty() ? std::string("a reference") : "'" + f.slot + "'");
  } catch (const std::exception& e) {
    f.message = fmt::format("error in {}.{}: {}", f.className, f.operation, e.what());
  } catch (...) {
    f.message = fmt::format("error in {}.{}: unknown failure", f.className, f.operation);
  }
  ++failures_;
  log_.error(f.message);
  for (EngineObserver* o : observers_) o->onFailure(f);
}

// ---------------------------------------------------------------- observers

void Engine::addObserver(EngineObserver* observer) { observers_.push_back(observer); }
void Engine::removeObserver(EngineObserver* observer) { std::erase(observers_, observer); }

void Engine::record(std::string_view type, const nlohmann::json& data) {
  for (EngineObserver* o : observers_) o->onRecord(type, data);
}

void Engine::notifyPageEvent(const PageAnchor& anchor, bool found, bool done) {
  for (EngineObserver* o : observers_) o->onPageEvent(anchor, found, done);
}

void Engine::noteActiveWrite(SceneObject& object, bool value, bool changed) {
  if (value && changed) startCheck_ = true;
  for (EngineObserver* o : observers_) o->onActiveWrite(object, value, changed);
}

}  // namespace platform
