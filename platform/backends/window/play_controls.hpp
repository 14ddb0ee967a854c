#pragma once
// The play mode's controls over a running engine, whatever window shows it:
// pause and resume, one frame at a time while paused, the running scene
// again from its start, another scene of the catalogue, and the scene and
// template files watched while playing (once a second, or when asked), so an
// edited file is seen at once. No SDL here.
//
// The window calls hold() at the start of each frame (while it returns true
// the frame waits, drawn as it stands and taking events), then release()
// before the frame's input is published.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/engine.hpp"

namespace platform::window {

class ScenarioRecorder;

class PlayControls : public EngineObserver {
 public:
  explicit PlayControls(Engine& engine);
  ~PlayControls() override;
  PlayControls(const PlayControls&) = delete;
  PlayControls& operator=(const PlayControls&) = delete;

  bool paused() const { return paused_; }
  void togglePause();
  // While paused: lets one frame run, then holds again.
  void stepFrame();
  // The running scene again from its start, at the end of this frame.
  void restart();
  // Another scene of the catalogue, at the end of this frame.
  void switchTo(std::string_view scene);
  // Looks at the watched files at the next chance instead of within a second.
  void checkFiles() { checkNow_ = true; }

  // Whether the frame about to run must wait.
  bool holding() const { return paused_ && !stepAsked_; }
  // Looks at the watched files when a second has passed or a look was asked:
  // a changed template is read again, and a changed scene (or one whose
  // templates changed) opens again at the end of this frame. A file that no
  // longer loads is logged and shown by problem(); the scene goes on.
  void watchFiles();
  // The frame goes on (a single step asked is used up).
  void release();
  // The wall time the frames were held, in all: a wall clock frame loop
  // leaves it out of the frame lengths.
  std::chrono::steady_clock::duration heldFor() const { return held_; }
  void noteHeld(std::chrono::steady_clock::duration d) {
    held_ += d;
    if (resumed_) resumed_();
  }
  // Called when a held frame goes on (a wall clock pacer starts afresh).
  void setResumed(std::function<void()> resumed) { resumed_ = std::move(resumed); }

  // The last reload that failed, one line; "" when the files load.
  const std::string& problem() const { return problem_; }
  // Where the switches and restarts are written down, or null.
  void setRecorder(ScenarioRecorder* recorder) { recorder_ = recorder; }

  void onScene(std::string_view name) override;
  void onLog(LogLevel level, std::string_view message) override;

 private:
  struct Watched {
    std::filesystem::path file;
    std::filesystem::file_time_type time;
    bool scene = false;  // the scene file, else a template
  };
  void watchScene();
  void requestSwitch(std::string_view scene);
  void reload();

  Engine& engine_;
  ScenarioRecorder* recorder_ = nullptr;
  std::function<void()> resumed_;
  bool paused_ = false;
  bool stepAsked_ = false;
  bool checkNow_ = false;
  bool reloading_ = false;  // a reload was asked and has not taken over yet
  std::string reloadFile_;  // its scene file's name, as load errors write it
  std::string watchedScene_;
  std::vector<Watched> watched_;
  std::chrono::steady_clock::time_point lastLook_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration held_{};
  std::string problem_;
};

}  // namespace platform::window
