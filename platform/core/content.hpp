#pragma once
// A content folder: the catalogue of scenes, the start scene, deployment
// settings, and the template store.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/flat_json.hpp"

namespace platform {

// Bad content: the message names the file, the place in it and what is wrong.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One problem of a content file, as a LoadError would report it: the place
// in the file ("object 'Book/Cat', component Button, field 'clicked'", or
// empty for the file as a whole) and what is wrong there.
struct LoadProblem {
  std::string place;
  std::string what;
};

// "FILE: PLACE: WHAT", or "FILE: WHAT" without a place: a LoadError's text.
std::string problemLine(const std::string& file, const LoadProblem& problem);

class Content {
 public:
  // Reads `folder`/catalogue.json. Throws LoadError at its first problem.
  static Content load(const std::filesystem::path& folder);
  // Reads what it can of the catalogue and notes each problem in `problems`,
  // in file order: a bad scene entry is left out, a bad start scene leaves
  // the start empty, bad settings are ignored. Throws LoadError only when the
  // file is not a catalogue at all (missing, not JSON, no 'scenes' object).
  static Content read(const std::filesystem::path& folder, std::vector<LoadProblem>& problems);
  // The catalogue file of `folder`.
  static std::filesystem::path catalogueFile(const std::filesystem::path& folder);

  const std::filesystem::path& folder() const { return folder_; }
  const std::string& startScene() const { return start_; }
  bool hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }
  // File of a catalogued scene; names resolve only through the catalogue.
  std::filesystem::path sceneFile(std::string_view name) const;
  const std::map<std::string, std::string, std::less<>>& scenes() const { return scenes_; }
  // Deployment setting by key ("links.instagram"), or nothing.
  std::optional<std::string> setting(std::string_view key) const;
  const nlohmann::json& settings() const { return settings_; }
  // File of the template stored under `name` ("General/Cube"), if the store
  // holds one. Names that would leave the store are refused.
  std::optional<std::filesystem::path> templateFile(std::string_view name) const;
  // File `name` ("cues/found.ogg") inside the folder's audio/, if it is there.
  // Names that would leave audio/ are refused the same way.
  std::optional<std::filesystem::path> audioFile(std::string_view name) const;
  // Any file the engine reads from the folder ("images/cat.png"), by the one
  // rule every reader uses: see insideFolder().
  std::optional<std::filesystem::path> contentFile(std::string_view relative) const;

 private:
  std::filesystem::path folder_;
  std::string start_;
  std::map<std::string, std::string, std::less<>> scenes_;  // name -> path inside the folder
  nlohmann::json settings_ = nlohmann::json::object();
};

// Limits of every JSON file the engine reads (docs/scene-format.md#limits).
inline constexpr int kMaxJsonDepth = 128;                         // nested objects and lists
inline constexpr std::uintmax_t kMaxJsonFileBytes = 64u << 20;    // 64 MiB
inline constexpr std::size_t kMaxExcerpt = 60;                    // characters of a value quoted in an error

// Parses a JSON file. Every problem becomes a LoadError naming the file and
// the place: a syntax error (line and column), a number out of the range of
// a double, a key written twice in one object (its path), nesting deeper than
// kMaxJsonDepth, a file larger than kMaxJsonFileBytes, or memory running out.
nlohmann::json readJsonFile(const std::filesystem::path& file);
// The same for text already read; `fileName` names it in messages.
nlohmann::json parseJsonText(std::string_view text, const std::string& fileName);
// The same file read into a FlatJson, with the same checks and messages,
// the list `stream` names handed over while it is read (FlatJson::Stream).
FlatJson readFlatJsonFile(const std::filesystem::path& file, const FlatJson::Stream* stream = nullptr);

// A short, printable quote of `value` for an error message: at most
// kMaxExcerpt characters, cut with "...", invalid bytes replaced.
std::string jsonExcerpt(const nlohmann::json& value);
std::string textExcerpt(std::string_view text);

// The file `relative` inside `folder`, if `relative` is a plain relative path
// (no root, no "." or ".." part, no empty part, no backslash) and the file,
// with every link on the way resolved, lies inside the real `folder`; else
// nothing. The file need not exist.
std::optional<std::filesystem::path> insideFolder(const std::filesystem::path& folder, std::string_view relative);

}  // namespace platform
