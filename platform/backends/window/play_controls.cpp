/*
 * Pauses and steps a running engine, and opens its scene again when the scene file or a template
 * on disk changes. The constructor registers the object as an observer of the engine; onScene and
 * onLog then tell whether an asked reload took over or failed. watchFiles compares the recorded
 * file times with those on disk, and a difference leads to reload, which tries the file first and
 * then goes through requestSwitch, as restart and switchTo do.
 */
#include "platform/backends/window/play_controls.hpp"

#include <fmt/format.h>

#include "platform/backends/window/scenario_recorder.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/scene_loading.hpp"

namespace platform::window {

namespace {

std::filesystem::file_time_type modified(const std::filesystem::path& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  // A missing or unreadable file gets the earliest time instead of an exception, so its going and
  // its coming back both count as changes.
  return ec ? std::filesystem::file_time_type::min() : t;
}

}  // namespace

PlayControls::PlayControls(Engine& engine) : engine_(engine) { engine_.addObserver(this); }

PlayControls::~PlayControls() { engine_.removeObserver(this); }

void PlayControls::togglePause() {
  paused_ = !paused_;
  // A step still pending is dropped, or the next pause would let one frame slip through.
  stepAsked_ = false;
}

void PlayControls::stepFrame() {
  if (paused_) stepAsked_ = true;
}

void PlayControls::requestSwitch(std::string_view scene) {
  if (!engine_.switchScene(scene)) return;
  if (recorder_) recorder_->scene(scene);
}

void PlayControls::restart() { requestSwitch(engine_.sceneName()); }

void PlayControls::switchTo(std::string_view scene) { requestSwitch(scene); }

void PlayControls::release() { stepAsked_ = false; }

// The files of the running scene: its scene file and the store's templates.
void PlayControls::watchScene() {
  watchedScene_ = engine_.sceneName();
  watched_.clear();
  const Content* content = engine_.content();
  // With the list left empty watchFiles finds no change and does not go on to reload, which needs
  // the content.
  if (!content || !content->hasScene(watchedScene_)) return;
  const std::filesystem::path scene = content->sceneFile(watchedScene_);
  watched_.push_back({scene, modified(scene), true});
  std::error_code ec;
  const std::filesystem::path templates = content->folder() / "templates";
  for (auto it = std::filesystem::recursive_directory_iterator(templates, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json")
      watched_.push_back({it->path(), modified(it->path()), false});
}

void PlayControls::watchFiles() {
  // A scene that took over is watched from the times its files have now.
  if (watchedScene_ != engine_.sceneName()) watchScene();
  const auto now = std::chrono::steady_clock::now();
  if (!checkNow_ && now - lastLook_ < std::chrono::seconds(1)) return;
  checkNow_ = false;
  lastLook_ = now;
  bool sceneChanged = false, templatesChanged = false;
  for (Watched& w : watched_) {
    const auto t = modified(w.file);
    if (t == w.time) continue;
    // Stored before the reload is tried, so a broken file is reported once and not at every look.
    w.time = t;
    (w.scene ? sceneChanged : templatesChanged) = true;
  }
  if (templatesChanged) {
    const std::vector<std::string> errors = engine_.rereadTemplates();
    for (const std::string& e : errors) engine_.log().error(e);
    problem_ = errors.empty() ? "" : errors.back();
    if (!errors.empty()) return;
  }
  if (sceneChanged || templatesChanged) reload();
}

void PlayControls::reload() {
  // Read and checked first: a file that no longer loads leaves the scene be.
  const std::filesystem::path file = engine_.content()->sceneFile(engine_.sceneName());
  // This trial load fills a SceneLoad of its own that is dropped here; the switch asked below
  // replaces the scene.
  SceneLoadJob job(std::make_shared<SceneLoad>(), file);
  while (job.step()) {
  }
  if (job.error()) {
    problem_ = *job.error();
    engine_.log().error(fmt::format("scene '{}' not reloaded: {}", engine_.sceneName(), problem_));
    return;
  }
  // Set before the switch is asked, so onScene and onLog can tell this reload from other scene
  // changes.
  reloading_ = true;
  reloadFile_ = file.filename().string();
  requestSwitch(engine_.sceneName());
}

void PlayControls::onScene(std::string_view) {
  if (reloading_) problem_.clear();
  reloading_ = false;
}

void PlayControls::onLog(LogLevel level, std::string_view message) {
  // A reload that passed the check and still failed to build.
  if (reloading_ && level == LogLevel::Error && message.find(reloadFile_) != std::string_view::npos) {
    problem_ = std::string(message);
    reloading_ = false;
  }
}

}  // namespace platform::window
