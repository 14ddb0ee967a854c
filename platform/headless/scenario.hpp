#pragma once
// Scenario scripts: a line-based script that drives a headless run
// (docs/scenario-format.md).
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/engine.hpp"

namespace platform {

// The script itself is malformed (unknown command, wrong arguments).
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An expectation did not hold, or a command named something the running
// scene does not have.
class ScenarioFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScenarioCommand {
  int line = 0;
  std::vector<std::string> words;
};

class Scenario {
 public:
  // Parses and checks every line; throws ScenarioError naming file and line.
  static Scenario parse(const std::string& text, const std::string& fileName);
  static Scenario load(const std::filesystem::path& file);

  const std::vector<ScenarioCommand>& commands() const { return commands_; }
  const std::string& fileName() const { return fileName_; }

  // Plays the script on `engine`. Inputs take effect in the next frame;
  // expectations look at the state after the last frame run. Throws
  // ScenarioFailure at the first expectation that does not hold.
  void play(Engine& engine) const;

 private:
  void run(Engine& engine, const ScenarioCommand& c, std::size_t failuresBefore) const;
  [[noreturn]] void failAt(const ScenarioCommand& c, const std::string& what) const;
  std::string fileName_;
  std::vector<ScenarioCommand> commands_;
};

// Prints what happens as it happens, in words (page found -> objects shown).
class AccountPrinter : public EngineObserver {
 public:
  AccountPrinter(Engine& engine, std::ostream& out);
  ~AccountPrinter() override;
  void onActiveWrite(const SceneObject& object, bool value, bool changed) override;
  void onFailure(const Failure& failure) override;
  void onScene(std::string_view name) override;
  void onPageEvent(const PageAnchor& anchor, bool found, bool done) override;
  void onRecord(std::string_view type, const nlohmann::json& data) override;

  int pagesFound() const { return found_; }
  int pagesLost() const { return lost_; }
  int failures() const { return failures_; }

 private:
  std::string stamp() const;
  Engine& engine_;
  std::ostream& out_;
  bool inPageEvent_ = false;
  std::vector<std::string> shown_, hidden_;
  int found_ = 0, lost_ = 0, failures_ = 0;
};

}  // namespace platform
