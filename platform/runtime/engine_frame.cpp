/*
 * Runs one frame as a fixed chain of phases and holds the queues that feed its input phase.
 * Presses, releases and actions queued at any time wait in member lists until the next input phase
 * takes them. Components pass from pendingStart_ to ticking_ in the start pass, which runs twice a
 * frame, so one shown by an input or tracker event can start and tick in that same frame. Objects
 * marked for removal stay alive through ticks and routines and end afterwards.
 */
#include "platform/runtime/engine.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/runtime/object_arena.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/runtime/tree_walk.hpp"

namespace platform {

// ---------------------------------------------------------------- the frame

void Engine::step() { step(fixedStep_); }

void Engine::step(float dt) {
  // Resets the flag even when a phase throws; while it is set, countMade() counts new objects
  // against the frame's limit.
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
  // Adds the previous frame's length, so frames of 0.5, 0.25 and 0.25 seconds run at times 0, 0.5
  // and 0.75.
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
  // One-frame signals are cleared once published; an ended touch is seen for one frame, then
  // dropped.
  nextInput_.down = {};
  nextInput_.keysDown = {};
  std::erase_if(nextInput_.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  for (Touch& t : nextInput_.touches) t.phase = TouchPhase::Stationary;

  // A press queued by a handler below lands in the other list and waits for the next frame.
  presses_.swap(pendingPresses_);
  for (const Vec3& point : pendingPressPoints_)
    if (picker_)
      if (SceneObject* hit = picker_(point)) presses_.emplace_back(hit);
  pendingPressPoints_.clear();
  for (const ObjectRef& ref : presses_) {
    SceneObject* target = ref.get();
    if (!target || !target->activeInHierarchy()) continue;
    pressed_ = target;
    // Indexed, with the size read anew each turn, because a handler may add components and so move
    // the list.
    for (std::size_t i = 0; i < target->components_.size(); ++i) {
      Component& c = *target->components_[i];
      contain(c, "press", [&] { c.onPress(); });
    }
  }
  presses_.clear();
  // Runs after the presses, so a press and release queued together arrive in that order. After
  // presses on two active objects, just the second gets the release.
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
  // Cleared before the loop, so a component created by onStart() can set it again.
  startCheck_ = false;
  bool startedAny = false;
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->removed_ || c->started_) continue;
    // A component made in frame 7's pass has startFrame_ 8; beginFrame() of frame 8 then turns
    // startsDeferred_ into a new check.
    if (c->startFrame_ > frame_) {
      startsDeferred_ = true;
      continue;
    }
    if (!c->object_->activeInHierarchy()) continue;
    c->started_ = true;
    // Emptied rather than erased, so indexes stay valid while onStart() appends to the list.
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
    if (c->removed_ || c->ticksPaused_ || !c->object_->activeInHierarchy()) continue;
    contain(*c, "tick", [&] { c->onTick(); });
  }
}

void Engine::routinePhase() { routines_.resumeDue(frame_, time_); }

void Engine::removalPhase() {
  // Repeats because code run while components end may call remove() again.
  while (!removals_.empty()) {
    std::vector<SceneObject*> batch;
    batch.swap(removals_);
    // Skip objects whose ancestor is also being removed: they end with it.
    std::erase_if(batch, [](SceneObject* o) {
      for (SceneObject* p = o->parent_; p; p = p->parent_)
        if (p->pendingRemoval_) return true;
      return false;
    });
    // Recorded before the objects end, while their paths can still be read.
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
// A flag, not a count: several releases queued before one input phase act as one.
void Engine::queueRelease() { pendingRelease_ = true; }
void Engine::queuePressAt(const Vec3& screenPoint) { pendingPressPoints_.push_back(screenPoint); }
void Engine::queueAction(std::function<void()> action) { actions_.push_back(std::move(action)); }

}  // namespace platform
