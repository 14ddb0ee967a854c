/*
 * Carries out scene switches and background loads at the frame's end. startLoad queues a job that
 * either its own worker thread or advance steps to its end; takeOver then passes finished
 * documents to the host and sets the flags the caller polls. A plain request keeps only a name and
 * a file, and takeOver opens it after the loads, once its files have arrived.
 */
#include "platform/runtime/scene_switcher.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/core/content.hpp"
#include "platform/core/log.hpp"
#include "platform/runtime/scene_loading.hpp"

namespace platform {

namespace {

void reportUnknown(Log& log, std::string_view name) {
  log.error(fmt::format("cannot load scene '{}': the catalogue has no scene of that name", name));
}

}  // namespace

SceneSwitcher::SceneSwitcher(SceneHost& host, Log& log) : host_(host), log_(log) {}

SceneSwitcher::~SceneSwitcher() { cancelAll(); }

void SceneSwitcher::cancelAll() { loads_.clear(); }  // joins worker threads

bool SceneSwitcher::request(const Content* content, std::string_view name) {
  if (!content || !content->hasScene(name)) {
    reportUnknown(log_, name);
    return false;
  }
  // One slot, not a queue: a second request before the switch happens replaces the first.
  requested_ = std::string(name);
  requestedFile_ = content->sceneFile(name);
  return true;
}

std::shared_ptr<SceneLoad> SceneSwitcher::startLoad(const Content* content, std::string_view name) {
  if (!content || !content->hasScene(name)) {
    reportUnknown(log_, name);
    return nullptr;
  }
  auto handle = std::make_shared<SceneLoad>();
  handle->scene_ = std::string(name);
  auto load = std::make_unique<ActiveLoad>();
  load->job = std::make_unique<SceneLoadJob>(handle, content->sceneFile(name));
  if (pace_ <= 0) {
    // The thread's plain pointer survives the move into loads_ below, since only the unique_ptr
    // moves and the ActiveLoad stays where it is.
    ActiveLoad* raw = load.get();
    load->worker = std::jthread([raw] {
      while (raw->job->step()) {
      }
      // Set after the last step, so once the main thread reads true it also sees the finished
      // document.
      raw->ready.store(true);
      // The job's memory is freed where it was taken (see ActiveLoad).
      raw->released.wait(false);
      raw->job.reset();
    });
  }
  host_.loadRecord(handle->scene_, "started");
  loads_.push_back(std::move(load));
  return handle;
}

void SceneSwitcher::advance() {
  for (auto& load : loads_) {
    if (load->worker.joinable()) continue;  // a worker does this one
    // The pace counts per load, not per frame: at pace 2, three paced loads take up to six steps.
    for (int i = 0; i < pace_ && load->job->step(); ++i) {
    }
    if (load->job->finished()) load->ready.store(true);
  }
}

void SceneSwitcher::takeOver() {
  for (std::size_t i = 0; i < loads_.size(); ++i) {
    ActiveLoad& load = *loads_[i];
    if (!load.ready.load()) continue;  // a worker keeps the job until `owned` below ends
    std::unique_ptr<ActiveLoad> owned = std::move(loads_[i]);
    loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
    // The next load has slid into this place, so cancel the coming ++i; at i = 0 the unsigned
    // index wraps and comes back to 0.
    --i;
    const std::shared_ptr<SceneLoad> handle = owned->job->handle();
    if (owned->job->error()) {
      handle->failed_.store(true);
      log_.error(*owned->job->error());
      host_.loadRecord(handle->scene(), "failed");
      continue;
    }
    try {
      host_.adoptScene(handle->scene(), owned->job->document(), owned->job->file().string());
      // Stored before done_, so a poller that sees done also reads full progress.
      handle->progress_.store(1.0f);
      handle->done_.store(true);
      host_.loadRecord(handle->scene(), "done");
    } catch (const LoadError& e) {
      handle->failed_.store(true);
      log_.error(e.what());
      host_.loadRecord(handle->scene(), "failed");
    }
  }
  if (requested_.empty() || contentArrived(requestedFile_) < 1.0f) return;
  // Emptied before opening, so a scene that fails to build is not tried again every frame.
  const std::string name = std::exchange(requested_, {});
  try {
    host_.openSceneNow(name);
  } catch (const LoadError& e) {
    log_.error(e.what());
  }
}

}  // namespace platform
