/*
 * Changes scenes, places templates, calls event handlers and turns exceptions from components into
 * reported failures. A scene is built completely by a SceneBuilder before replaceScene ends the
 * old one, so a build that throws leaves the running scene in place. New objects then join roots_
 * and index_, and only after that do their creation steps run. Handlers are reached through fire
 * and invoke, and what happens along the way is passed to the registered observers. Content has to
 * be set before a scene or template can be built.
 */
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
  // A component without class info is treated like one whose routine is unknown: an error is
  // logged and false returned, with nothing started.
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
  // Handlers fire on a change only; reporting the same state again does nothing. The new state is
  // stored before they run, so they already see it. Observers are told twice, with done false
  // before the handlers and true after, which lets a trace put the page event ahead of whatever
  // the handlers cause.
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
  // Listener and observers go before the objects do, so nothing logged or recorded during the
  // teardown reaches an observer.
  log_.setListener({});
  observers_.clear();
  destroyObjects(all);
}

// Walks the whole tree on each call, so the cost grows with the scene.
std::size_t Engine::objectCount() const {
  std::size_t n = 0;
  walkTree(roots_, [&](SceneObject&) {
    ++n;
    return Walk::Into;
  });
  return n;
}

// ---------------------------------------------------------------- scenes

void Engine::setContent(std::shared_ptr<const Content> content) { content_ = std::move(content); }

// Destroys the previous tracker, so no pointer or reference to it may be used afterwards.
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
  // The hash table goes round: replaceScene stores the last scene's table in spareTable_, and the
  // next builder takes it over instead of starting with a new one.
  builder.reuseTable(std::move(spareTable_));
  std::vector<SceneObject*> roots = builder.build(std::string(name));
  replaceScene(std::string(name), std::move(roots), builder.takeBuilt(), builder.takeTable(), id);
}

// Does the same as openSceneNow from a document that is already parsed; content must be set, as
// the builder refers to it.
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
      // Kept roots are moved to the front in place and stay in order: with [A, K, B] and only K
      // kept, K lands in slot 0, kept becomes 1 and the resize leaves [K].
      roots_[kept++] = r;
    } else {
      r->pendingRemoval_ = true;
      old.push_back(r);
    }
  }
  roots_.resize(kept);
  endTrees(old, /*allTop=*/true, /*wholeScene=*/kept == 0);
  // Removals queued earlier may name objects that have just ended; these entries are dropped so
  // that the list holds living objects only.
  std::erase_if(removals_, [](SceneObject* o) { return !o->alive_; });
  // Id and name change between the two scenes' steps: code run while the old trees end still sees
  // the old scene, and the new creation steps see the new one.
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

std::vector<std::string> Engine::rereadTemplates() { return templates_->reread(); }

// Returns the placed object after its creation steps have run. It is built under the current
// scene's id, since it joins the scene already running. A null template throws NullReference.
SceneObject& Engine::instantiate(const Template* t) {
  if (!t) throw NullReference(std::string("template"));
  std::vector<SceneObject*> made = SceneBuilder(*this, *content_, sceneId_).buildDocument(t->document, t->file);
  // The built objects are not yet in roots_ or index_, so they must be discarded here before
  // throwing. This covers an empty template as well as one with several roots.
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
    // countMade gets the total with descendants, 4 for a root with three children. If it throws,
    // the staged objects are discarded and the error passed on, with the scene unchanged.
    countMade(objects);
  } catch (...) {
    discardStaged(made);
    throw;
  }
  roots_.push_back(made.front());
  index_.addTree(*made.front());
  // Recorded ahead of the creation steps, so the placement comes before any records those steps
  // cause.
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
  // A binding that is incomplete, or whose object is gone, is skipped without a failure.
  if (!binding.object.get() || !binding.component || !binding.handler) return;
  Component& c = *binding.component;
  const HandlerInfo& h = *binding.handler;
  // Handlers that fire bindings call back in here. A chain nested deeper
  // than kMostNestedCalls is a cycle the loader could not see: every call
  // left in it returns at once, and the outermost call reports it once.
  static thread_local int depth = 0;
  // Shared by every nested call on this thread. With a limit of 3, a fourth nested call would set
  // stopping and return; the three open handlers then finish, and any binding they still fire
  // returns at once.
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
  // nest is still alive, so a depth of 1 means the outermost call. The flag is cleared before
  // reporting, so later chains run normally. The failure is filed under the outermost handler,
  // while stoppedAt names the one where the chain was cut.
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

// Rethrows the stored exception to tell its type apart, so error must not be null. Whatever the
// type, the result is one counted failure.
void Engine::reportFailure(Component& component, std::string_view operation, const std::exception_ptr& error) {
  Failure f;
  f.className = component.info_ ? component.info_->name : "component";
  f.operation = std::string(operation);
  try {
    std::rethrow_exception(error);
  } catch (const NullReference& e) {
    std::string_view slot;
    if (e.slot()) {
      // The exception carries the address of the empty slot, which fieldAt turns into a field
      // name. An empty result means that the address is not a known field of this component, and
      // the others on the object are tried until one knows it.
      slot = component.info_->fieldAt(&component, e.slot());
      // A slot read by a call into another component on the same object.
      for (std::size_t i = 0; slot.empty() && i < component.object_->components_.size(); ++i) {
        Component& other = *component.object_->components_[i];
        slot = other.info_->fieldAt(&other, e.slot());
      }
    }
    // Without a field name the exception's own description stands in, such as "template" from
    // instantiate.
    f.slot = !slot.empty() ? std::string(slot) : e.description();
    f.message = fmt::format("null reference in {}.{}: {} is empty or gone", f.className, f.operation,
                            f.slot.empty() ? std::string("a reference") : "'" + f.slot + "'");
  } catch (const std::exception& e) {
    f.message = fmt::format("error in {}.{}: {}", f.className, f.operation, e.what());
  } catch (...) {
    f.message = fmt::format("error in {}.{}: unknown failure", f.className, f.operation);
  }
  ++failures_;
  // The log's listener passes this message on, so observers get onLog before onFailure for the
  // same failure.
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
  // Only a real switch from off to on asks for the start check; observers hear of every write,
  // even one that changes nothing.
  if (value && changed) startCheck_ = true;
  for (EngineObserver* o : observers_) o->onActiveWrite(object, value, changed);
}

}  // namespace platform
