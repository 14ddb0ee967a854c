#include "platform/runtime/engine.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/content.hpp"
#include "platform/runtime/scene_data.hpp"
#include "platform/runtime/scene_loading.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform {

// ---------------------------------------------------------------- arena

// Scene objects are never freed while the process runs: an entry is recycled
// for a new object with a new generation, so old references read as empty.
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
    entries_.push_back(std::unique_ptr<SceneObject>(new SceneObject()));
    return entries_.back().get();
  }
  void give(SceneObject* o) {
    o->alive_ = false;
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
  std::vector<std::unique_ptr<SceneObject>> entries_;
  std::vector<SceneObject*> free_;
};

// ---------------------------------------------------------------- routines

struct Engine::RoutineRun {
  Routine routine;
  Component* owner = nullptr;
  std::string name;
  std::uint64_t wakeFrame = 0;
  double wakeTime = 0.0;
  bool cancelled = false;
  bool running = false;
};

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

// ---------------------------------------------------------------- engine

Engine::Engine() : tracker_(std::make_unique<ScriptedTracker>()) {
  log_.setListener([this](LogLevel level, std::string_view message) {
    for (EngineObserver* o : observers_) o->onLog(level, message);
  });
}

Engine::~Engine() {
  loads_.clear();  // joins worker threads
  std::vector<SceneObject*> all = roots_;
  log_.setListener({});
  observers_.clear();
  destroyObjects(all);
}

std::size_t Engine::objectCount() const {
  std::size_t n = 0;
  std::vector<const SceneObject*> stack(roots_.begin(), roots_.end());
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    ++n;
    stack.insert(stack.end(), o->children().begin(), o->children().end());
  }
  return n;
}

void Engine::step() { step(fixedStep_); }

void Engine::step(float dt) {
  struct InFrame {
    bool& flag;
    explicit InFrame(bool& f) : flag(f) { flag = true; }
    ~InFrame() { flag = false; }
  } inFrame(inFrame_);
  ++frame_;
  if (!firstFrame_) time_ += deltaTime_;
  firstFrame_ = false;
  deltaTime_ = dt;
  for (EngineObserver* o : observers_) o->onFrame(frame_, time_);

  // 0. components of a scene that has just taken over (and any shown since
  // the last pass) start before input and page events can reach them.
  startPhase();

  // 1. input
  input_ = nextInput_;
  nextInput_.down = {};
  nextInput_.keysDown = {};
  std::erase_if(nextInput_.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  for (Touch& t : nextInput_.touches) t.phase = TouchPhase::Stationary;

  std::vector<ObjectRef> presses;
  presses.swap(pendingPresses_);
  for (const Vec3& point : pendingPressPoints_)
    if (picker_)
      if (SceneObject* hit = picker_(point)) presses.emplace_back(hit);
  pendingPressPoints_.clear();
  for (const ObjectRef& ref : presses) {
    SceneObject* target = ref.get();
    if (!target || !target->activeInHierarchy()) continue;
    pressed_ = target;
    for (std::size_t i = 0; i < target->components_.size(); ++i) {
      Component& c = *target->components_[i];
      contain(c, "press", [&] { c.onPress(); });
    }
  }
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
  std::vector<std::function<void()>> actions;
  actions.swap(actions_);
  for (auto& a : actions) a();

  // 2. tracker
  tracker_->update(*this);
  // 3.-7.
  startPhase();
  tickPhase();
  routinePhase();
  removalPhase();
  loadingPhase();
  switchPhase();
}

void Engine::queuePress(SceneObject& object) { pendingPresses_.push_back(&object); }
void Engine::queueRelease() { pendingRelease_ = true; }
void Engine::queuePressAt(const Vec3& screenPoint) { pendingPressPoints_.push_back(screenPoint); }
void Engine::queueAction(std::function<void()> action) { actions_.push_back(std::move(action)); }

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
  o->path_ = parent ? parent->path_ + "/" + name : name;
  o->name_ = std::move(name);
  o->parent_ = parent;
  o->scene_ = parent ? parent->scene_ : scene;
  if (parent) parent->children_.push_back(o);
  return *o;
}

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
  SceneObject& o = allocate(std::move(name), parent, sceneId_);
  if (!parent) roots_.push_back(&o);
  index_.add(o);
  return o;
}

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

void Engine::attachRequired(SceneObject& object) {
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
  pendingStart_.push_back(&c);
  contain(c, "create", [&] { c.onCreate(); });
}

void Engine::remove(SceneObject* object) {
  if (!object || !object->alive_ || object->pendingRemoval_) return;
  object->pendingRemoval_ = true;
  removals_.push_back(object);
}

void Engine::keepAcrossScenes(SceneObject& object) {
  SceneObject* root = &object;
  while (root->parent_) root = root->parent_;
  std::vector<SceneObject*> stack{root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->scene_ = kKeptScene;
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
  std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->active_) continue;  // a hidden object hides its whole subtree
    if (o->tag_ == tag) return o;
    stack.insert(stack.end(), o->children_.rbegin(), o->children_.rend());
  }
  return nullptr;
}

SceneObject* Engine::find(std::string_view path) const { return index_.find(path); }

// ---------------------------------------------------------------- phases

void Engine::startPhase() {
  // Index loop: a start step may create components, which join this pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->removed_ || c->started_ || !c->object_->activeInHierarchy()) continue;
    c->started_ = true;
    pendingStart_[i] = nullptr;
    if (c->info_->ticks) ticking_.push_back(c);
    contain(*c, "start", [&] { c->onStart(); });
  }
  std::erase(pendingStart_, nullptr);
}

void Engine::tickPhase() {
  const std::size_t n = ticking_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = ticking_[i];
    if (c->removed_ || !c->object_->activeInHierarchy()) continue;
    contain(*c, "tick", [&] { c->onTick(); });
  }
}

void Engine::startRoutine(Component& owner, Routine routine, std::string_view name) {
  if (!routine.valid() || owner.removed_) return;
  auto run = std::make_unique<RoutineRun>();
  run->routine = std::move(routine);
  run->owner = &owner;
  run->name = name.empty() ? std::string("routine") : std::string(name);
  RoutineRun& r = *run;
  routines_.push_back(std::move(run));
  resumeRoutine(r);
}

void Engine::resumeRoutine(RoutineRun& run) {
  run.running = true;
  run.routine.resume();
  run.running = false;
  auto& promise = run.routine.promise();
  if (promise.error) {
    std::exception_ptr error = std::exchange(promise.error, nullptr);
    reportFailure(*run.owner, run.name, error);
    run.cancelled = true;
    routinesDirty_ = true;
    return;
  }
  if (run.routine.done()) {
    run.cancelled = true;
    routinesDirty_ = true;
    return;
  }
  run.wakeFrame = frame_ + 1;  // every wait lasts at least until the next frame
  run.wakeTime = promise.wait == Routine::Wait::Seconds ? time_ + static_cast<double>(promise.seconds) : 0.0;
}

void Engine::stopRoutines(Component& owner) {
  for (auto& r : routines_)
    if (r->owner == &owner) r->cancelled = true;
  routinesDirty_ = true;
}

std::size_t Engine::routineCount() const {
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                [](const auto& r) { return !r->cancelled; }));
}

void Engine::routinePhase() {
  // Waits in seconds compare against game time with a small tolerance, so
  // that rounding in the summed frame times never costs a wait one more frame.
  constexpr double kTimeEpsilon = 1e-6;
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineRun& r = *routines_[i];
    if (r.cancelled || frame_ < r.wakeFrame) continue;
    if (r.routine.promise().wait == Routine::Wait::Seconds && time_ + kTimeEpsilon < r.wakeTime) continue;
    resumeRoutine(r);
  }
  if (routinesDirty_) {
    std::erase_if(routines_, [](const auto& r) { return r->cancelled && !r->running; });
    routinesDirty_ = false;
  }
}

void Engine::collect(SceneObject* object, std::vector<SceneObject*>& out) {
  out.push_back(object);
  for (SceneObject* c : object->children_) collect(c, out);
}

void Engine::destroyObjects(const std::vector<SceneObject*>& subtreeRoots) {
  std::vector<SceneObject*> doomed;
  for (SceneObject* r : subtreeRoots)
    if (r && r->alive_) collect(r, doomed);
  if (doomed.empty()) return;
  // Mark first, then drop every list entry, then free: nothing points at a
  // freed component at any moment.
  bool any = false;
  for (SceneObject* o : doomed)
    for (auto& c : o->components_) {
      c->removed_ = true;
      any = true;
    }
  if (any) {
    std::erase_if(pendingStart_, [](Component* c) { return c && c->removed_; });
    std::erase_if(ticking_, [](Component* c) { return c->removed_; });
    std::erase_if(routines_, [](const auto& r) { return r->owner->removed_ && !r->running; });
    for (auto& r : routines_)
      if (r->owner->removed_) r->cancelled = true;
  }
  for (SceneObject* r : subtreeRoots) {
    if (!r || !r->alive_) continue;
    if (SceneObject* p = r->parent_) {
      if (p->alive_) std::erase(p->children_, r);
    } else {
      std::erase(roots_, r);
    }
  }
  for (SceneObject* o : doomed) index_.remove(*o);
  // Children before parents, so components see their parents while ending.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) (*it)->components_.clear();
  for (SceneObject* o : doomed) ObjectArena::instance().give(o);
}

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

void Engine::discard(const std::vector<SceneObject*>& stagedRoots) {
  std::vector<SceneObject*> doomed;
  for (SceneObject* r : stagedRoots) collect(r, doomed);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) (*it)->components_.clear();
  for (SceneObject* o : doomed) ObjectArena::instance().give(o);
}

void Engine::setContent(std::shared_ptr<const Content> content) { content_ = std::move(content); }

void Engine::setTracker(std::unique_ptr<PageTracker> tracker) { tracker_ = std::move(tracker); }

bool Engine::switchScene(std::string_view name) {
  if (!content_ || !content_->hasScene(name)) {
    log_.error(fmt::format("cannot load scene '{}': the catalogue has no scene of that name", name));
    return false;
  }
  requestedScene_ = std::string(name);
  return true;
}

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
  std::vector<SceneObject*> roots = SceneBuilder(*this, *content_, id).build(std::string(name));
  replaceScene(std::string(name), std::move(roots), id);
}

std::shared_ptr<SceneLoad> Engine::loadSceneInBackground(std::string_view name) {
  if (!content_ || !content_->hasScene(name)) {
    log_.error(fmt::format("cannot load scene '{}': the catalogue has no scene of that name", name));
    return nullptr;
  }
  auto handle = std::make_shared<SceneLoad>();
  handle->scene_ = std::string(name);
  auto load = std::make_unique<ActiveLoad>();
  load->job = std::make_unique<SceneLoadJob>(handle, content_->sceneFile(name));
  if (loadPace_ <= 0) {
    ActiveLoad* raw = load.get();
    load->worker = std::jthread([raw] {
      while (raw->job->step()) {
      }
      raw->ready.store(true);
    });
  }
  record("load", {{"scene", handle->scene_}, {"event", "started"}});
  loads_.push_back(std::move(load));
  return handle;
}

void Engine::loadingPhase() {
  for (auto& load : loads_) {
    if (load->worker.joinable()) continue;  // a worker does this one
    for (int i = 0; i < loadPace_ && load->job->step(); ++i) {
    }
    if (load->job->finished()) load->ready.store(true);
  }
  for (EngineService* s : serviceOrder_) s->endOfFrame(*this);
}

const Template* Engine::loadTemplate(std::string_view name) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second.get();
  const auto file = content_ ? content_->templateFile(name) : std::nullopt;
  if (!file) {
    log_.error(fmt::format("the template store holds no template '{}'", name));
    return nullptr;
  }
  auto t = std::make_unique<Template>();
  t->name = std::string(name);
  t->file = file->string();
  try {
    t->document = readJsonFile(*file);
  } catch (const LoadError& e) {
    log_.error(e.what());
    return nullptr;
  }
  return templates_.emplace(t->name, std::move(t)).first->second.get();
}

SceneObject& Engine::instantiate(const Template* t) {
  if (!t) throw NullReference(std::string("template"));
  std::vector<SceneObject*> made = SceneBuilder(*this, *content_, sceneId_).buildDocument(t->document, t->file);
  if (made.size() != 1) {
    discard(made);
    throw LoadError(fmt::format("{}: a template must hold exactly one root object", t->file));
  }
  roots_.push_back(made.front());
  index_.addTree(*made.front());
  record("object", {{"event", "placed"}, {"path", made.front()->path_}, {"template", t->name}});
  std::vector<SceneObject*> created;
  collect(made.front(), created);
  for (SceneObject* o : created)
    for (std::size_t i = 0; i < o->components_.size(); ++i) runCreation(*o->components_[i]);
  return *made.front();
}

void Engine::switchPhase() {
  // A finished background load takes over first, in the order loads started.
  for (std::size_t i = 0; i < loads_.size(); ++i) {
    ActiveLoad& load = *loads_[i];
    if (!load.ready.load()) continue;
    if (load.worker.joinable()) load.worker.join();
    std::unique_ptr<ActiveLoad> owned = std::move(loads_[i]);
    loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
    --i;
    const std::shared_ptr<SceneLoad> handle = owned->job->handle();
    if (owned->job->error()) {
      handle->failed_.store(true);
      log_.error(*owned->job->error());
      record("load", {{"scene", handle->scene()}, {"event", "failed"}});
      continue;
    }
    try {
      const int id = nextSceneId_++;
      std::vector<SceneObject*> roots =
          SceneBuilder(*this, *content_, id).buildDocument(owned->job->document(), owned->job->file().string());
      replaceScene(handle->scene(), std::move(roots), id);
      handle->progress_.store(1.0f);
      handle->done_.store(true);
      record("load", {{"scene", handle->scene()}, {"event", "done"}});
    } catch (const LoadError& e) {
      handle->failed_.store(true);
      log_.error(e.what());
      record("load", {{"scene", handle->scene()}, {"event", "failed"}});
    }
  }
  if (requestedScene_.empty()) return;
  const std::string name = std::exchange(requestedScene_, {});
  try {
    openSceneNow(name);
  } catch (const LoadError& e) {
    log_.error(e.what());
  }
}

void Engine::replaceScene(std::string name, std::vector<SceneObject*> newRoots, int sceneId) {
  std::vector<SceneObject*> old;
  for (SceneObject* r : roots_)
    if (r->scene_ != kKeptScene) old.push_back(r);
  for (SceneObject* r : old) r->pendingRemoval_ = true;
  destroyObjects(old);
  std::erase_if(removals_, [](SceneObject* o) { return !o->alive_; });
  sceneId_ = sceneId;
  sceneName_ = std::move(name);
  for (EngineObserver* o : observers_) o->onScene(sceneName_);
  roots_.insert(roots_.end(), newRoots.begin(), newRoots.end());
  for (SceneObject* r : newRoots) index_.addTree(*r);
  // Every creation step of the new scene runs before any scene-start step.
  std::vector<SceneObject*> created;
  for (SceneObject* r : newRoots) collect(r, created);
  for (SceneObject* o : created)
    for (std::size_t i = 0; i < o->components_.size(); ++i) runCreation(*o->components_[i]);
}

// ---------------------------------------------------------------- calls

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
  for (EngineObserver* o : observers_) o->onActiveWrite(object, value, changed);
}

}  // namespace platform
