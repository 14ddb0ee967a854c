#pragma once
// What the user does in the window, written down as a scenario that `arbook
// run` and `arbook play` replay to the same trace (docs/window.md#recording):
// clicks and slides of controls by object path, presses in the scene and
// drags at screen points (with the screen they were made on), touches, keys,
// scene switches, and the frames between them with each frame's length.
//
// Written to a temporary file beside the file asked for and renamed over it
// when the recording ends, so a recording cut short leaves no half file under
// that name. No SDL here: every window backend can feed it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/core/input.hpp"

namespace platform::window {

class ScenarioRecorder {
 public:
  // Opens the temporary file; throws std::runtime_error (one line) when it
  // cannot. `header` is written first, as comment lines.
  ScenarioRecorder(std::filesystem::path file, std::string_view header);
  ~ScenarioRecorder();
  ScenarioRecorder(const ScenarioRecorder&) = delete;
  ScenarioRecorder& operator=(const ScenarioRecorder&) = delete;

  // Frame `frame` begins, `seconds` long, on a screen of `screen` pixels;
  // what comes until the next call goes into its input.
  void beginFrame(std::uint64_t frame, float seconds, glm::ivec2 screen);
  // One scenario command of the frame begun ("click Book/UI/Home").
  void command(std::string_view text);
  void click(std::string_view path);
  void slide(std::string_view path, float value);
  void scene(std::string_view name);
  // Touches, keys and the right and middle buttons, from the input the frame
  // will publish (the left button comes as press, release and click).
  void input(const InputState& next);
  // A point of the window (pixels, origin bottom left) as scenario numbers.
  void pointerPress(glm::vec2 screen);
  void pointerMove(glm::vec2 screen);
  void pointerRelease();

  // Runs the frames up to `lastFrame`, closes the file and renames it into
  // place; false with `error` set when that fails. Later calls do nothing.
  bool finish(std::uint64_t lastFrame, std::string& error);
  const std::filesystem::path& file() const { return file_; }

 private:
  void flushFrames();
  std::filesystem::path file_, temporary_;
  std::ofstream out_;
  std::uint64_t frame_ = 0;  // the frame begun
  std::uint64_t run_ = 0;    // frames the script has run so far
  float step_ = 0.0f;        // the frame length the script has set
  float pending_ = 0.0f;     // the length of the frame begun
  glm::ivec2 screen_{0, 0};  // the screen the script has stated
  glm::ivec2 pendingScreen_{0, 0};
  std::set<int> touches_;    // touches the script has down
  std::array<bool, 3> held_{};
  bool finished_ = false;
};

// Why a file cannot be written at `file` (its folder missing or not
// writable, or the file a folder), or "" when it can: checked before a run,
// so a mistyped folder is not found out only at its end.
std::string outputFileProblem(const std::filesystem::path& file);

// A text as one scenario word: quoted when it holds a space, a tab or a '#'.
std::string scenarioWord(std::string_view text);

}  // namespace platform::window
