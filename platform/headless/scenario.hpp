#pragma once
// Scenario scripts: a line-based script that drives a headless run
// (docs/scenario-format.md).
#include <cstdint>
#include <deque>
#include <filesystem>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/headless/account.hpp"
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

// One command written back as words, for tools and tests.
struct ScenarioCommand {
  int line = 0;
  std::vector<std::string> words;
};

class ScenarioArgs;
class ScenarioPlay;
struct ScenarioParseState;

// A parsed script, held compactly: each command is its number in the command
// table and its arguments, numbers as numbers and texts as entries of a table
// that holds each distinct text once, so a script takes less memory than its
// file.
class Scenario {
 public:
  Scenario();
  ~Scenario();
  Scenario(Scenario&&) noexcept;
  Scenario& operator=(Scenario&&) noexcept;

  // Parses and checks every line; throws ScenarioError naming file and line.
  static Scenario parse(const std::string& text, const std::string& fileName);
  static Scenario parse(std::istream& in, const std::string& fileName);
  // Checks the file line by line, streamed (never whole), and keeps only its
  // texts; play() reads it again as a stream, so a long script takes no more
  // memory than a short one.
  static Scenario load(const std::filesystem::path& file);

  // The commands written back as words (numbers in their shortest form).
  std::vector<ScenarioCommand> commands() const;
  std::size_t size() const { return count_; }
  const std::string& fileName() const { return fileName_; }
  // Text number `id` of the text table.
  std::string_view text(std::uint32_t id) const { return texts_[id]; }
  std::size_t textCount() const { return texts_.size(); }
  // Bytes the parsed commands held take (none for a loaded file, which is
  // read again as it plays).
  std::size_t commandBytes() const;

  // Plays the script on `engine`. Inputs take effect in the next frame;
  // expectations look at the state after the last frame run. Throws
  // ScenarioFailure at the first expectation that does not hold.
  void play(Engine& engine) const;

 private:
  class Writer;
  class Reader;
  class LineWords;
  struct LineSource;
  void parseLine(std::string_view line, int no, Writer& out, ScenarioParseState& state, LineWords& words);
  // Parses lines of `src` into the commands held until they take `untilBytes`
  // (then true: there may be more) or the input ends (false).
  bool parseLines(LineSource& src, std::size_t untilBytes);
  void clearHeld();
  // Runs, or writes back, the commands held; `line` runs on from call to call.
  void runHeld(ScenarioPlay& p, ScenarioArgs& args, int& line) const;
  void heldCommands(std::vector<ScenarioCommand>& out, int& line) const;
  // The file read again as a stream, `each` called on every part of it
  // parsed into `part` (which shares no texts with this scenario). A file
  // that no longer passes its checks is a ScenarioFailure.
  template <class Each>
  void replay(Scenario& part, Each each) const;
  std::uint32_t intern(std::string_view text);

  std::string fileName_;
  // A loaded file, read again to play; empty when the commands are held.
  std::filesystem::path source_;
  // Commands parsed from a stream at a time (a part of a loaded file).
  static constexpr std::size_t kPartBytes = 64 << 10;
  // Commands, encoded back to back in blocks of kBlock bytes.
  static constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::vector<std::size_t> blockUsed_;
  std::size_t count_ = 0;  // commands held; of a loaded file, the whole file's
  // Line numbers: (command index, line) wherever a command is not on the
  // line after the one before it.
  std::vector<std::pair<std::size_t, int>> lineJumps_;
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, std::uint32_t> textIds_;
};

}  // namespace platform
