#pragma once
// The scenario command table: each command once, as {command, argument
// shape, action}. The commands about one kind of component live in a file of
// their own beside the others (scenario_ui.cpp, scenario_audio.cpp,
// scenario_device.cpp) and join the table through add*Commands below; only
// this layer sees them, so lower layers never include the headless one.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/engine.hpp"

namespace platform::window {
class UiLayout;
}

namespace platform {

// Whether `is` lies within `tol` of `want`; a value that is not a finite
// number (NaN, infinity) never does, so an expectation on it fails.
inline bool within(float is, float want, float tol) { return std::isfinite(is) && std::fabs(is - want) <= tol; }

class PageAnchor;
class Scenario;
class ScriptedTracker;
class ScenarioPlay;

// The arguments of one parsed command, in script order. Numbers are held as
// numbers, texts as entries of the scenario's text table.
class ScenarioArgs {
 public:
  // One argument: which member holds it follows from the shape letter.
  struct Value {
    std::int64_t whole = 0;  // N, I
    float number = 0.0f;     // F
    std::uint32_t text = 0;  // P: index into the text table
    int choice = 0;          // B (0 false, 1 true), K, M, A, S: index into the letter's list
  };
  static constexpr std::size_t kMax = 8;

  std::size_t size() const { return count_; }
  std::int64_t whole(std::size_t i) const { return values_[i].whole; }
  float number(std::size_t i) const { return values_[i].number; }
  // Argument i as a number if given, else `fallback`.
  float numberOr(std::size_t i, float fallback) const { return i < count_ ? values_[i].number : fallback; }
  std::string_view text(std::size_t i) const;
  std::uint32_t textId(std::size_t i) const { return values_[i].text; }
  bool flag(std::size_t i) const { return values_[i].choice != 0; }
  int choice(std::size_t i) const { return values_[i].choice; }

 private:
  friend class Scenario;
  const Scenario* scenario_ = nullptr;
  std::size_t count_ = 0;
  Value values_[kMax];
};

// The words of a line while it is parsed, for checks beyond the shape.
struct ScenarioWords {
  const std::string_view* words;  // the command's arguments (after verb and sub-command)
  std::size_t count;
  std::string_view operator[](std::size_t i) const { return words[i]; }
};

// What an action works on while a script plays.
class ScenarioPlay {
 public:
  ScenarioPlay(Engine& engine, const Scenario& scenario);
  ~ScenarioPlay();
  Engine& engine;
  const Scenario& scenario;
  int line = 0;
  // Contained failures before the script started (`expect failures` counts from there).
  std::size_t failuresBefore = 0;
  // The screen the script's positions are written for (`screen W H`); 0 x 0
  // until it says: then they are pixels of the run's own screen.
  glm::vec2 writtenFor{0.0f, 0.0f};
  // The button a `pointer press` went down on, clicked when let go over it.
  ObjectRef pressedButton;
  std::unique_ptr<window::UiLayout> layout;  // the controls, laid out at each press and release

  // A position of the script on the run's screen (the main camera's).
  Vec3 onScreen(float x, float y) const;
  // A press at a screen point on a drawn control: a button is held, a slider
  // moves there, a shade takes it. False when no control is there.
  bool pressControl(const Vec3& point);
  // The left button let go: a held button under the pointer clicks.
  void releaseControl();

  [[noreturn]] void fail(const std::string& what) const;
  // The object at `path`, or a failure naming it.
  SceneObject& object(std::string_view path) const;
  // The anchor of the page named by text argument `i` (kept while the index
  // reports no change), or a failure naming the page.
  PageAnchor& anchor(const ScenarioArgs& args, std::size_t i);
  ScriptedTracker& scripted() const;

 private:
  struct CachedPage {
    std::uint64_t version = ~std::uint64_t{0};
    PageAnchor* anchor = nullptr;
  };
  std::vector<CachedPage> pages_;
};

// What the parser knows while it reads a script from the top.
struct ScenarioParseState {
  // The frame length set by the last `step` line, or 0 before the first.
  float step = 0.0f;
};

// Argument shape letters:
//   N  whole number >= 0        I  whole number >= 0 that fits an int
//   F  number                   P  any text (path, name; "" too)
//   B  true|false               K  key name        M  mouse button name
//   A  playing|paused|stopped   S  device setting name
struct ScenarioCommandDef {
  std::string_view verb;
  std::string_view sub;       // second word, when the verb takes one
  std::string_view args;      // required arguments
  std::string_view optional;  // trailing arguments that may be left out
  void (*action)(ScenarioPlay& play, const ScenarioArgs& args) = nullptr;
  // Checks beyond the shape, run on the words before their kinds are checked;
  // returns an error message, or "" when the line is fine.
  std::string (*check)(const ScenarioWords& words, ScenarioParseState& state) = nullptr;
};

using ScenarioTable = std::vector<ScenarioCommandDef>;

// The table, built once.
const ScenarioTable& scenarioCommands();
// Every letter's list of words, for B, K, M, A and S.
const std::vector<std::string_view>& scenarioChoices(char letter);

void addCoreScenarioCommands(ScenarioTable& table);
void addUiScenarioCommands(ScenarioTable& table);
void addAudioScenarioCommands(ScenarioTable& table);
void addDeviceScenarioCommands(ScenarioTable& table);
void addScreenScenarioCommands(ScenarioTable& table);

}  // namespace platform
