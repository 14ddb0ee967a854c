#pragma once
// Background scene loads. The work of a load (reading and parsing the scene
// file, checking each object description) is counted in units; the progress
// is the fraction of units done. The new scene takes over at a frame
// boundary on the main thread, and only then does the load report done.
//
// Units: 1 for reading and parsing the file, then 1 per object in it.
#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Where a scene's files may still be on their way when its load starts (the
// web page fetches a book's content when the book is opened): how far they
// have come for the scene file given, 0 to 1, and 1 once they are all there.
// A load waits for them first, the first half of its progress following
// them; set once, at start-up, on the main thread; none natively.
using ContentArrival = float (*)(const std::filesystem::path& sceneFile);
void setContentArrival(ContentArrival arrival);
// What the arrival set says of `sceneFile`'s files; 1 when none is set.
float contentArrived(const std::filesystem::path& sceneFile);

// What the code that started a load polls.
class SceneLoad {
 public:
  // Fraction of the work done, 0 to 1.
  float progress() const { return progress_.load(); }
  // True once the new scene has taken over.
  bool done() const { return done_.load(); }
  // True if the load stopped on bad scene data (reported to the log).
  bool failed() const { return failed_.load(); }
  const std::string& scene() const { return scene_; }

 private:
  friend class SceneLoadJob;
  friend class SceneSwitcher;
  std::string scene_;
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
};

// The work of one load, done unit by unit on whichever thread runs it.
class SceneLoadJob {
 public:
  SceneLoadJob(std::shared_ptr<SceneLoad> handle, std::filesystem::path file);
  // Does one unit of work; false when there is none left.
  bool step();
  bool finished() const { return stage_ == Stage::Finished; }
  const std::optional<std::string>& error() const { return error_; }
  const nlohmann::json& document() const { return document_; }
  const std::filesystem::path& file() const { return file_; }
  const std::shared_ptr<SceneLoad>& handle() const { return handle_; }
  int unitsTotal() const { return total_; }
  int unitsDone() const { return doneUnits_; }

 private:
  enum class Stage { Arrive, Read, Check, Finished };
  bool doStep();
  void collect(const nlohmann::json& node);
  void fail(std::string what);
  void publish();

  std::shared_ptr<SceneLoad> handle_;
  std::filesystem::path file_;
  nlohmann::json document_;
  std::vector<const nlohmann::json*> nodes_;
  std::size_t next_ = 0;
  int total_ = 1;
  int doneUnits_ = 0;
  Stage stage_ = Stage::Read;
  float arrivalShare_ = 0.0f;  // of the progress, taken by waiting for the files
  std::optional<std::string> error_;
};

// A load in flight, owned by the engine.
//
// A worker thread takes the memory of the document it reads from an
// allocator arena of its own. Freed on the main thread, those blocks would
// go to the main thread's cache and be handed out again to what the scene
// keeps, pinning the worker's arena while each load takes more of it: memory
// would grow with every load. So the worker keeps the job until the main
// thread has taken the scene over (or given the load up), then frees it
// itself before it ends.
struct ActiveLoad {
  ActiveLoad() = default;
  ActiveLoad(const ActiveLoad&) = delete;
  ActiveLoad& operator=(const ActiveLoad&) = delete;
  // Releases the job to the worker and waits for it to end.
  ~ActiveLoad();

  std::unique_ptr<SceneLoadJob> job;
  std::jthread worker;  // empty when the engine paces the load itself
  std::atomic<bool> ready{false};
  std::atomic<bool> released{false};  // the main thread is done with the job
};

}  // namespace platform
