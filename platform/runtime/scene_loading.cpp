/*
 * Reads a scene file in small steps so that its caller can show progress between them. An optional
 * hook is polled until the file has arrived, then the JSON is parsed and its object tree flattened
 * into a list, and each later step checks the class names of one object. step() returns true while
 * work remains and false once the job has finished or failed, with a failure's text kept in
 * error_. Progress goes out through the shared handle.
 */
#include "platform/runtime/scene_loading.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>

#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"

namespace platform {

namespace {
std::atomic<ContentArrival> arrival{nullptr};
}  // namespace

void setContentArrival(ContentArrival a) { arrival.store(a); }

float contentArrived(const std::filesystem::path& sceneFile) {
  const ContentArrival a = arrival.load();
  return a ? a(sceneFile) : 1.0f;
}

SceneLoadJob::SceneLoadJob(std::shared_ptr<SceneLoad> handle, std::filesystem::path file)
    : handle_(std::move(handle)), file_(std::move(file)) {
  if (arrival.load()) stage_ = Stage::Arrive;
}

void SceneLoadJob::fail(std::string what) {
  error_ = std::move(what);
  stage_ = Stage::Finished;
}

void SceneLoadJob::publish() {
  // The division relies on total_ being set first. With a share of 0.5 and four objects, total_ is
  // 5: the read gives 0.6 and each check adds 0.1, up to 1.0.
  handle_->progress_.store(arrivalShare_ +
                           (1.0f - arrivalShare_) * static_cast<float>(doneUnits_) / static_cast<float>(total_));
}

void SceneLoadJob::collect(const nlohmann::json& node) {
  // These pointers lead into document_, which must stay unchanged while they are in use. A parent
  // is listed before its children.
  nodes_.push_back(&node);
  if (node.is_object() && node.contains("children") && node["children"].is_array())
    for (const auto& c : node["children"]) collect(c);
}

ActiveLoad::~ActiveLoad() {
  // The flag is set before the wake-up and the join comes last, so a worker waiting on it can end
  // instead of blocking the join.
  released.store(true);
  released.notify_one();
  if (worker.joinable()) worker.join();
}

bool SceneLoadJob::step() {
  // Runs on a worker thread too: nothing may escape.
  try {
    return doStep();
  } catch (const std::bad_alloc&) {
    // bad_alloc is also a std::exception, so its handler has to come first.
    fail(fmt::format("{}: not enough memory to load the scene", file_.string()));
  } catch (const std::exception& e) {
    fail(fmt::format("{}: {}", file_.string(), textExcerpt(e.what())));
  }
  return false;
}

bool SceneLoadJob::doStep() {
  switch (stage_) {
    case Stage::Arrive:
      // Files already there cost no step: the load goes as without waiting.
      if (const float got = arrival.load()(file_); got < 1.0f) {
        // Waiting fills the first half of the progress: 0.4 arrived shows as 0.2. The stage stays
        // the same, so the next step asks again.
        arrivalShare_ = 0.5f;
        handle_->progress_.store(arrivalShare_ * std::clamp(got, 0.0f, 1.0f));
        return true;
      }
      stage_ = Stage::Read;
      [[fallthrough]];
    case Stage::Read:
      try {
        document_ = readJsonFile(file_);
      } catch (const std::exception& e) {  // LoadError names the file; anything else is a bug guard
        // Caught here because step() would put the file name in front a second time.
        fail(e.what());
        return false;
      }
      if (document_.is_object() && document_.contains("objects") && document_["objects"].is_array())
        for (const auto& n : document_["objects"]) collect(n);
      // One unit for the read and one per object, so the total is at least 1 even for an empty
      // scene.
      total_ = 1 + static_cast<int>(nodes_.size());
      doneUnits_ = 1;
      stage_ = nodes_.empty() ? Stage::Finished : Stage::Check;
      publish();
      return !finished();
    case Stage::Check: {
      // An early look at the classes named; the full check runs when the
      // objects are built at take-over.
      const nlohmann::json& node = *nodes_[next_++];
      if (node.is_object() && node.contains("components") && node["components"].is_array())
        for (const auto& c : node["components"])
          if (c.is_object() && c.contains("class") && c["class"].is_string() &&
              !ClassDB::instance().find(c["class"].get<std::string>()))
            fail(fmt::format("{}: object '{}': unknown class '{}'", file_.string(),
                             node.contains("name") && node["name"].is_string()
                                 ? textExcerpt(node["name"].get_ref<const std::string&>())
                                 : std::string("?"),
                             textExcerpt(c["class"].get_ref<const std::string&>())));
      ++doneUnits_;
      publish();
      if (next_ == nodes_.size() && !finished()) stage_ = Stage::Finished;
      // After a failure the stage is already Finished, so the remaining objects are not checked.
      return !finished();
    }
    case Stage::Finished: return false;
  }
  return false;
}

}  // namespace platform
