#pragma once
// Scene switching: a switch asked for during a frame, and the queue of
// background loads, each taking over at the end of a frame.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Content;
class Log;
class SceneLoad;
struct ActiveLoad;

// What the switcher asks of the engine it switches scenes for.
class SceneHost {
 public:
  // Builds the catalogued scene `name` and lets it replace the running one;
  // throws LoadError, and then nothing changes.
  virtual void openSceneNow(std::string_view name) = 0;
  // The same from a scene document already read from `file`.
  virtual void adoptScene(const std::string& name, const nlohmann::json& document, const std::string& file) = 0;
  // A `load` trace record.
  virtual void loadRecord(std::string_view scene, std::string_view event) = 0;

 protected:
  ~SceneHost() = default;
};

class SceneSwitcher {
 public:
  SceneSwitcher(SceneHost& host, Log& log);
  ~SceneSwitcher();
  SceneSwitcher(const SceneSwitcher&) = delete;
  SceneSwitcher& operator=(const SceneSwitcher&) = delete;

  // A switch at the end of this frame; false, after reporting it to the log,
  // when the catalogue has no scene of that name. While the scene's files
  // are still on their way (see setContentArrival) the running scene goes
  // on and the switch waits at each frame's end until they are all there.
  bool request(const Content* content, std::string_view name);
  // Starts a background load; null, after reporting it, for an unknown name.
  std::shared_ptr<SceneLoad> startLoad(const Content* content, std::string_view name);
  void setPace(int unitsPerFrame) { pace_ = unitsPerFrame; }
  int pace() const { return pace_; }
  std::size_t inFlight() const { return loads_.size(); }
  // Paced loads do this frame's units of work.
  void advance();
  // Finished loads take over in the order they started, then the asked-for
  // switch takes place.
  void takeOver();
  // Stops every load (waiting for worker threads).
  void cancelAll();

 private:
  SceneHost& host_;
  Log& log_;
  std::vector<std::unique_ptr<ActiveLoad>> loads_;
  int pace_ = 0;
  std::string requested_;
  std::filesystem::path requestedFile_;
};

}  // namespace platform
