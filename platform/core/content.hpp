#pragma once
// A content folder: the catalogue of scenes, the start scene, deployment
// settings, and the template store.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/confined_path.hpp"
#include "platform/core/flat_json.hpp"
#include "platform/core/json_file.hpp"
#include "platform/core/load_error.hpp"

namespace platform {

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

}  // namespace platform
