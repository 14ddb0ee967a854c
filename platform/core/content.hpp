#pragma once
// A content folder: the catalogue of scenes, the start scene, deployment
// settings, and the template store.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Bad content: the message names the file, the place in it and what is wrong.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Content {
 public:
  // Reads `folder`/catalogue.json. Throws LoadError.
  static Content load(const std::filesystem::path& folder);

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

 private:
  std::filesystem::path folder_;
  std::string start_;
  std::map<std::string, std::string, std::less<>> scenes_;  // name -> path inside the folder
  nlohmann::json settings_ = nlohmann::json::object();
};

// Parses a JSON file; a syntax error becomes a LoadError with line and column.
nlohmann::json readJsonFile(const std::filesystem::path& file);

}  // namespace platform
