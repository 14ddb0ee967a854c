/*
 * Reads a folder's catalogue into a scene table, a start scene and a settings tree, then answers
 * lookups from them. load() runs read() and turns the first noted problem into an exception, while
 * read() goes on past a bad entry. Scene paths are checked once, during reading; template, audio
 * and other content files are checked at each lookup.
 */
#include "platform/core/content.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace platform {

std::filesystem::path Content::catalogueFile(const std::filesystem::path& folder) { return folder / "catalogue.json"; }

Content Content::load(const std::filesystem::path& folder) {
  std::vector<LoadProblem> problems;
  Content c = read(folder, problems);
  if (!problems.empty())
    throw LoadError(problemLine(catalogueFile(folder).string(), problems.front()));
  return c;
}

Content Content::read(const std::filesystem::path& folder, std::vector<LoadProblem>& problems) {
  Content c;
  c.folder_ = folder;
  const std::filesystem::path file = catalogueFile(folder);
  const std::string where = file.string();
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec))
    throw LoadError(fmt::format("{}: no such content folder (a content folder holds catalogue.json)", folder.string()));
  if (!std::filesystem::is_directory(folder, ec))
    throw LoadError(fmt::format("{}: not a folder (a content folder holds catalogue.json)", folder.string()));
  if (!insideFolder(folder, "catalogue.json"))
    throw LoadError(fmt::format("{}: the catalogue leads out of the content folder through a link", where));
  const nlohmann::json j = readJsonFile(file);
  if (!j.is_object()) throw LoadError(fmt::format("{}: the catalogue must be a JSON object", where));
  if (!j.contains("scenes") || !j["scenes"].is_object())
    throw LoadError(fmt::format("{}: 'scenes' must be an object of scene name to file", where));
  for (const auto& [name, path] : j["scenes"].items()) {
    const std::string place = "scenes/" + textExcerpt(name);
    if (!path.is_string()) {
      problems.push_back({place, fmt::format("expected a file path, found {}", jsonExcerpt(path))});
      continue;
    }
    const std::string rel = path.get<std::string>();
    if (!isConfined(rel)) {
      problems.push_back({place, fmt::format("'{}' is not a path inside the content folder", textExcerpt(rel))});
      continue;
    }
    // The text of the path has already passed isConfined(), so this separate test lets the message
    // tell a badly written path from one that resolves elsewhere.
    if (!insideFolder(folder, rel)) {
      problems.push_back(
          {place, fmt::format("'{}' is not a path inside the content folder (a link leads out)", textExcerpt(rel))});
      continue;
    }
    // Kept relative to the folder. A scene whose file does not exist is still entered, since
    // insideFolder() does not require one.
    c.scenes_.emplace(name, rel);
  }
  // Has to follow the scene loop, because hasScene() looks in the table filled there; a start
  // scene whose own entry was left out is therefore reported as well.
  if (!j.contains("start") || !j["start"].is_string()) {
    problems.push_back({"", "'start' must name the start scene"});
  } else if (c.start_ = j["start"].get<std::string>(); !c.hasScene(c.start_)) {
    problems.push_back({"start", fmt::format("scene '{}' is not in the catalogue", textExcerpt(c.start_))});
    c.start_.clear();
  }
  if (j.contains("settings")) {
    if (j["settings"].is_object())
      c.settings_ = j["settings"];
    else
      problems.push_back({"", "'settings' must be an object"});
  }
  return c;
}

std::filesystem::path Content::sceneFile(std::string_view name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? std::filesystem::path() : folder_ / it->second;
}

std::optional<std::string> Content::setting(std::string_view key) const {
  const nlohmann::json* node = &settings_;
  std::size_t start = 0;
  // For "links.instagram" the first pass takes "links" (start 0, end 5) and the second "instagram"
  // (start 6, end 15); start then becomes 16 and the loop ends.
  while (start <= key.size()) {
    std::size_t end = key.find('.', start);
    if (end == std::string_view::npos) end = key.size();
    const std::string part(key.substr(start, end - start));
    // The const operator[] below must not be given a missing key, hence contains() first.
    if (!node->is_object() || !node->contains(part)) return std::nullopt;
    node = &(*node)[part];
    start = end + 1;
  }
  if (!node->is_string()) return std::nullopt;
  return node->get<std::string>();
}

std::optional<std::filesystem::path> Content::contentFile(std::string_view relative) const {
  return insideFolder(folder_, relative);
}

namespace {

// `rel` + `extension` inside `store` of `folder`, if it is a regular file
// there and every link on the way stays inside the content folder.
std::optional<std::filesystem::path> fileInStore(const std::filesystem::path& folder, std::string_view store,
                                                 std::string_view rel, std::string_view extension) {
  // Tested before the extension is added: an empty name would otherwise become ".json" and ".."
  // would become "...json", both of which pass as plain parts.
  if (!isConfined(rel)) return std::nullopt;
  const std::string name = std::string(rel) + std::string(extension);
  // Inside the content folder, and inside the store itself.
  auto file = insideFolder(folder, std::string(store) + "/" + name);
  std::error_code ec;
  // Both folder checks are needed: the first catches a store that is itself a link out of the
  // content folder, the second a link from the store to another place inside that folder, such as
  // templates/x to audio.
  if (!file || !insideFolder(folder / store, name) || !std::filesystem::is_regular_file(*file, ec))
    return std::nullopt;
  return file;
}

}  // namespace

std::optional<std::filesystem::path> Content::templateFile(std::string_view name) const {
  return fileInStore(folder_, "templates", name, ".json");
}

std::optional<std::filesystem::path> Content::audioFile(std::string_view name) const {
  return fileInStore(folder_, "audio", name, "");
}

}  // namespace platform
