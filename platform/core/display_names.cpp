/*
 * Loads names.json into three tables that map a name to the text shown for it, and looks names up
 * by kind. Loading stops with an exception at the first bad entry; shown() falls back to the name
 * itself when its table has no entry.
 */
#include "platform/core/display_names.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/content.hpp"

namespace platform {

namespace {

// The order is tied to tables[] in load(), which pairs the two by index.
constexpr const char* kPart[] = {"pages", "models", "buttons"};

}  // namespace

std::filesystem::path DisplayNames::file(const std::filesystem::path& folder) { return folder / "names.json"; }

DisplayNames DisplayNames::load(const std::filesystem::path& folder) {
  DisplayNames names;
  const std::filesystem::path path = file(folder);
  std::error_code ec;
  // The table is optional: without the file every lookup finds nothing and shown() returns names
  // unchanged.
  if (!std::filesystem::exists(path, ec)) return names;
  const nlohmann::json doc = readJsonFile(path);
  const std::string where = path.string();
  if (!doc.is_object()) throw LoadError(fmt::format("{}: the names table must be a JSON object", where));
  // Unknown keys are refused so that a misspelt part, such as "page", raises an error instead of
  // being passed over by the loop below.
  for (const auto& [key, value] : doc.items())
    if (key != kPart[0] && key != kPart[1] && key != kPart[2])
      throw LoadError(fmt::format("{}: '{}': not a part of the names table (pages, models, buttons)", where,
                                  textExcerpt(key)));
  Table* tables[] = {&names.pages_, &names.models_, &names.buttons_};
  for (int k = 0; k < 3; ++k) {
    const auto part = doc.find(kPart[k]);
    if (part == doc.end()) continue;
    if (!part->is_object())
      throw LoadError(fmt::format("{}: {}: must be an object of display names", where, kPart[k]));
    for (const auto& [name, shown] : part->items()) {
      if (!shown.is_string() || shown.get_ref<const std::string&>().empty())
        throw LoadError(fmt::format("{}: {}.{}: the display name must be a text that is not empty", where, kPart[k],
                                    textExcerpt(name)));
      tables[k]->emplace(name, shown.get<std::string>());
    }
  }
  return names;
}

const DisplayNames::Table& DisplayNames::table(Kind kind) const {
  switch (kind) {
    case Kind::Page: return pages_;
    case Kind::Model: return models_;
    case Kind::Button: break;
  }
  return buttons_;
}

const std::string* DisplayNames::find(Kind kind, std::string_view name) const {
  const Table& t = table(kind);
  const auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

// The view points into the table or at the caller's own characters, so it must not outlive either.
std::string_view DisplayNames::shown(Kind kind, std::string_view name) const {
  const std::string* s = find(kind, name);
  return s ? std::string_view(*s) : name;
}

}  // namespace platform
