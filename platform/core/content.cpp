#include "platform/core/content.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// A relative path that stays inside its folder: no root, no "..", no empty part.
bool isConfined(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view part = rel.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string problemLine(const std::string& file, const LoadProblem& problem) {
  return problem.place.empty() ? fmt::format("{}: {}", file, problem.what)
                               : fmt::format("{}: {}: {}", file, problem.place, problem.what);
}

nlohmann::json readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(fmt::format("{}: cannot open the file", file.string()));
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    return nlohmann::json::parse(buffer.str());
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    const std::string marker = "parse error at ";
    if (auto at = what.find(marker); at != std::string::npos) what = what.substr(at + marker.size());
    throw LoadError(fmt::format("{}: invalid JSON at {}", file.string(), what));
  }
}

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
  const nlohmann::json j = readJsonFile(file);
  const std::string where = file.string();
  if (!j.is_object()) throw LoadError(fmt::format("{}: the catalogue must be a JSON object", where));
  if (!j.contains("scenes") || !j["scenes"].is_object())
    throw LoadError(fmt::format("{}: 'scenes' must be an object of scene name to file", where));
  for (const auto& [name, path] : j["scenes"].items()) {
    const std::string place = "scenes/" + name;
    if (!path.is_string()) {
      problems.push_back({place, fmt::format("expected a file path, found {}", path.dump())});
      continue;
    }
    const std::string rel = path.get<std::string>();
    if (!isConfined(rel)) {
      problems.push_back({place, fmt::format("'{}' is not a path inside the content folder", rel)});
      continue;
    }
    c.scenes_.emplace(name, rel);
  }
  if (!j.contains("start") || !j["start"].is_string()) {
    problems.push_back({"", "'start' must name the start scene"});
  } else if (c.start_ = j["start"].get<std::string>(); !c.hasScene(c.start_)) {
    problems.push_back({"start", fmt::format("scene '{}' is not in the catalogue", c.start_)});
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
  while (start <= key.size()) {
    std::size_t end = key.find('.', start);
    if (end == std::string_view::npos) end = key.size();
    const std::string part(key.substr(start, end - start));
    if (!node->is_object() || !node->contains(part)) return std::nullopt;
    node = &(*node)[part];
    start = end + 1;
  }
  if (!node->is_string()) return std::nullopt;
  return node->get<std::string>();
}

namespace {

// `rel` inside `store`, if it is a regular file there; a link inside the
// store must not lead out of it.
std::optional<std::filesystem::path> fileInStore(const std::filesystem::path& store, std::string_view rel,
                                                 std::string_view extension) {
  if (!isConfined(rel)) return std::nullopt;
  const std::filesystem::path file = store / (std::string(rel) + std::string(extension));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  const auto root = std::filesystem::weakly_canonical(store, ec);
  const auto real = std::filesystem::weakly_canonical(file, ec);
  if (ec) return std::nullopt;
  auto [s, r] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (s != root.end()) return std::nullopt;
  return file;
}

}  // namespace

std::optional<std::filesystem::path> Content::templateFile(std::string_view name) const {
  return fileInStore(folder_ / "templates", name, ".json");
}

std::optional<std::filesystem::path> Content::audioFile(std::string_view name) const {
  return fileInStore(folder_ / "audio", name, "");
}

}  // namespace platform
