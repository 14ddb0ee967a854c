#pragma once
// The engine: owns the scene graph, time, the frame loop and the calls into
// components.
//
// One frame, in order:
//   0. start      scene-start steps of components waiting to start (a scene
//                 that has just taken over starts here, before any event)
//   1. input      the backend's input for this frame is published; press and
//                 release reports and queued actions (clicks, direct calls) run
//   2. tracker    the page tracker writes raw poses into page anchors and
//                 raises found and lost events
//   3. start      scene-start steps of components shown since phase 0
//   4. tick       frame ticks of started components on active objects
//   5. routines   timed routines whose wait is over take their next step
//   6. removals   objects removed during the frame end, children included
//   7. loading    background loads advance; services take their end-of-frame step
//   8. switch     a finished background load takes over, then a requested
//                 switch at once takes place
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/service.hpp"
#include "platform/runtime/routine_scheduler.hpp"
#include "platform/runtime/scene_index.hpp"
#include "platform/runtime/scene_staging.hpp"
#include "platform/runtime/scene_switcher.hpp"

namespace platform {

class Content;
class PageTracker;
class PageAnchor;
class SceneLoad;
class TemplateStore;
struct Template;

struct Failure {
  std::string className;  // class of the component whose code failed
  std::string operation;  // handler, step or routine name
  std::string slot;       // the empty slot, when the failure was a null reference
  std::string message;    // the complete log line
};

// Watches what happens inside the engine (trace writer, readable account, tests).
// Bound handlers nested in each other deeper than this are taken for a
// cycle and stopped (docs/scene-format.md#limits).
inline constexpr int kMostNestedCalls = 64;

class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
  virtual void onFrame(std::uint64_t /*frame*/, double /*time*/) {}
  virtual void onActiveWrite(const SceneObject& /*object*/, bool /*value*/, bool /*changed*/) {}
  virtual void onLog(LogLevel /*level*/, std::string_view /*message*/) {}
  virtual void onFailure(const Failure& /*failure*/) {}
  virtual void onScene(std::string_view /*name*/) {}
  virtual void onPageEvent(const PageAnchor& /*anchor*/, bool /*found*/, bool /*done*/) {}
  // Further record kinds (audio, UI text, settings, links) as key/value data.
  virtual void onRecord(std::string_view /*type*/, const nlohmann::json& /*data*/) {}
};

// The most objects code may make in one frame (createObject, instantiate);
// scenes that load are not counted. Past it the call fails, so a chain of
// objects that keep making more stops with an error instead of growing.
inline constexpr std::size_t kMaxObjectsPerFrame = 10000;

class Engine : public ActiveFlagListener,
               public SceneStaging,
               private SceneHost,
               private RoutineFailureSink {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Log& log() { return log_; }

  // ---- time
  std::uint64_t frame() const { return frame_; }
  double time() const { return time_; }
  float deltaTime() const { return deltaTime_; }
  float fixedStep() const { return fixedStep_; }
  void setFixedStep(float seconds) { fixedStep_ = seconds; }
  // Runs one frame of `dt` seconds (the fixed step by default).
  void step();
  void step(float dt);

  // ---- input
  const InputState& input() const { return input_; }
  // The state the next frame will publish; backends write into it.
  InputState& nextInput() { return nextInput_; }
  // Press and release reports for an object's collider, delivered in the
  // input phase of the next frame. The release goes to the pressed object.
  void queuePress(SceneObject& object);
  void queueRelease();
  // A press at a screen point, reported to the object the picker finds there.
  void queuePressAt(const Vec3& screenPoint);
  // Finds the object under a screen point (none is installed by default).
  void setPicker(std::function<SceneObject*(const Vec3&)> picker) { picker_ = std::move(picker); }
  bool hasPicker() const { return static_cast<bool>(picker_); }
  // Runs `action` in the input phase of the next frame.
  void queueAction(std::function<void()> action);

  // ---- objects
  // During a frame, past kMaxObjectsPerFrame objects made by code in that
  // frame, createObject and instantiate throw std::length_error.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  Component& addComponent(SceneObject& object, const ClassInfo& info);
  template <class T>
  T& addComponent(SceneObject& object) {
    return static_cast<T&>(addComponent(object, ClassDB::instance().add<T>()));
  }
  // Removes the object and its children at the end of the current frame.
  // Removing an object that is gone or already being removed does nothing.
  void remove(SceneObject* object);
  // The object's root survives scene switches from now on.
  void keepAcrossScenes(SceneObject& object);
  // First active object carrying `tag`, or null.
  SceneObject* findWithTag(std::string_view tag) const;
  // Object by path from the root ("Book/Pages/bat"), or null.
  SceneObject* find(std::string_view path) const;
  const std::vector<SceneObject*>& roots() const { return roots_; }
  std::size_t objectCount() const;
  // Objects by path and name, page anchors by page, kept in step with the scene.
  SceneIndex& index() { return index_; }
  const SceneIndex& index() const { return index_; }

  // ---- scenes
  void setContent(std::shared_ptr<const Content> content);
  const Content* content() const { return content_.get(); }
  const std::string& sceneName() const { return sceneName_; }
  // Loads a scene right away, replacing the current one (start-up, tests).
  // Throws LoadError if the scene data is bad; then nothing changes. Called
  // during a frame it waits for the frame's end, like switchScene.
  void openScene(std::string_view name);
  // Switches to a scene at the end of this frame. A name the catalogue does
  // not hold is reported to the log and changes nothing; returns false then.
  bool switchScene(std::string_view name);
  // Starts loading a scene in the background. Returns null, after reporting
  // it to the log, when the catalogue has no scene of that name.
  std::shared_ptr<SceneLoad> loadSceneInBackground(std::string_view name);
  // Headless pacing: with n > 0 the engine does at most n units of loading
  // work per frame itself, on the main thread; with 0 (the default) loads run
  // on a worker thread as fast as they can.
  void setLoadPace(int unitsPerFrame) { switcher_.setPace(unitsPerFrame); }
  int loadPace() const { return switcher_.pace(); }
  // Background loads started and not yet taken over (or failed).
  std::size_t loadsInFlight() const { return switcher_.inFlight(); }

  // ---- template store
  // The template stored under `name`, read once and kept. A name the store
  // does not hold is reported to the log and gives null.
  const Template* loadTemplate(std::string_view name);
  // A copy of `t` at the root of the running scene, its creation steps run.
  // A null template raises NullReference; bad template data a LoadError.
  SceneObject& instantiate(const Template* t);
  // Reads every template kept again from its file (a play mode's reload);
  // gives the errors of those that no longer read, which keep their data.
  std::vector<std::string> rereadTemplates();

  // ---- services
  template <class T>
  T& service() {
    auto it = services_.find(std::type_index(typeid(T)));
    if (it == services_.end()) {
      auto made = std::make_unique<T>(*this);
      T& ref = *made;
      serviceOrder_.push_back(made.get());
      services_.emplace(std::type_index(typeid(T)), std::move(made));
      return ref;
    }
    return static_cast<T&>(*it->second);
  }

  // ---- calls into app code
  // Runs `body` as `operation` of `component`; a failure inside is contained,
  // logged and reported to observers. Returns false if it failed.
  template <class F>
  bool contain(Component& component, std::string_view operation, F&& body) {
    try {
      body();
      return true;
    } catch (...) {
      reportFailure(component, operation, std::current_exception());
      return false;
    }
  }
  void invoke(const Binding& binding);
  // Contained failures since the engine was made.
  std::size_t failureCount() const { return failures_; }
  void fire(const EventList& events);

  // ---- routines
  void startRoutine(Component& owner, Routine routine, std::string_view name);
  void stopRoutines(Component& owner) { routines_.stop(owner); }
  std::size_t routineCount() const { return routines_.count(); }

  // ---- page tracker
  PageTracker& tracker() { return *tracker_; }
  void setTracker(std::unique_ptr<PageTracker> tracker);

  // ---- observers
  void addObserver(EngineObserver* observer);
  void removeObserver(EngineObserver* observer);
  bool observed() const { return !observers_.empty(); }  // records built only for a listener need not be built
  void record(std::string_view type, const nlohmann::json& data);
  void notifyPageEvent(const PageAnchor& anchor, bool found, bool done);

  // Called by SceneObject::setActive.
  void noteActiveWrite(SceneObject& object, bool value, bool changed) override;

 private:
  // The builder's side (SceneStaging).
  SceneObject& stageObject(std::string name, SceneObject* parent, int sceneId) override;
  Component& stageComponent(SceneObject& object, const ClassInfo& info) override;
  void stageRequired(SceneObject& object) override;
  void discardStaged(const std::vector<SceneObject*>& roots) override;
  Engine* stagingEngine() override { return this; }
  // The scene switcher's side (SceneHost).
  void openSceneNow(std::string_view name) override;
  void adoptScene(const std::string& name, const nlohmann::json& document, const std::string& file) override;
  void loadRecord(std::string_view scene, std::string_view event) override;
  // The routine scheduler's side.
  void routineFailed(Component& owner, std::string_view routine, const std::exception_ptr& error) override;

  SceneObject& allocate(std::string name, SceneObject* parent, int scene);
  Component& attach(SceneObject& object, const ClassInfo& info, bool withRequired = true);
  void countMade(std::size_t objects);
  void runCreation(Component& c);
  // The creation steps of `created` (objects in walk order).
  void runCreationSteps(const std::vector<SceneObject*>& created);
  // The phases of a frame, in order (see the top of this file).
  void beginFrame(float dt);
  void startPhase();
  void inputPhase();
  void trackerPhase();
  void tickPhase();
  void routinePhase();
  void removalPhase();
  void loadingPhase();
  void switchPhase();
  void destroyObjects(const std::vector<SceneObject*>& subtreeRoots);
  // Ends the trees under `tops`: distinct live objects, none inside another's
  // tree. With `allTop` they are top-level objects already out of the list
  // of them; with `wholeScene` they are every top-level object there was.
  void endTrees(const std::vector<SceneObject*>& tops, bool allTop, bool wholeScene);
  // Ends the running scene (but for objects kept across scenes) and lets
  // `newRoots` take over; `joined` lists every object of their trees in walk order.
  // `byParentAndName` is the builder's table of them (SceneBuilder::takeTable);
  // the table left in it is kept for the next load (spareTable_).
  void replaceScene(std::string name, std::vector<SceneObject*> newRoots, std::vector<SceneObject*> joined,
                    HashSlots byParentAndName, int sceneId);
  void reportFailure(Component& component, std::string_view operation, const std::exception_ptr& error);

  Log log_;
  std::size_t failures_ = 0;
  std::shared_ptr<const Content> content_;
  std::unique_ptr<PageTracker> tracker_;
  std::vector<EngineObserver*> observers_;

  std::uint64_t frame_ = 0;
  double time_ = 0.0;
  float deltaTime_ = 0.0f;
  float fixedStep_ = 1.0f / 60.0f;
  bool firstFrame_ = true;
  bool inFrame_ = false;
  bool inStartPass_ = false;
  bool startCheck_ = false;      // the next start pass has something to look at
  bool startsDeferred_ = false;  // components wait for the next frame's passes
  std::size_t madeThisFrame_ = 0;

  InputState input_;
  InputState nextInput_;
  std::vector<ObjectRef> pendingPresses_;
  std::vector<ObjectRef> presses_;  // the frame's presses, kept to reuse its storage
  std::vector<Vec3> pendingPressPoints_;
  std::function<SceneObject*(const Vec3&)> picker_;
  bool pendingRelease_ = false;
  ObjectRef pressed_;
  std::vector<std::function<void()>> actions_;
  std::vector<std::function<void()>> runningActions_;

  std::vector<SceneObject*> roots_;
  SceneIndex index_;
  HashSlots spareTable_;  // the table of the scene before, emptied, for the next load
  std::vector<Component*> pendingStart_;
  std::vector<Component*> ticking_;
  std::vector<SceneObject*> removals_;
  RoutineScheduler routines_;

  std::unordered_map<std::type_index, std::unique_ptr<EngineService>> services_;
  std::vector<EngineService*> serviceOrder_;
  std::unique_ptr<TemplateStore> templates_;
  SceneSwitcher switcher_;

  std::string sceneName_;
  static constexpr int kKeptScene = -1;
  int sceneId_ = 0;
  int nextSceneId_ = 1;
};

}  // namespace platform
