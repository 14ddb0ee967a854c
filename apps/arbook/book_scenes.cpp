/*
 * Loads a content folder and picks the catalogue names that a page command goes through. A failed
 * load and an unknown scene name both end as one error line and an empty result, so a caller that
 * gets a value always has loaded content with it.
 */
#include "apps/arbook/book_scenes.hpp"

#include <filesystem>
#include <set>

#include "apps/arbook/near_names.hpp"

namespace arbook {

std::string unknownScene(const platform::Content& content, std::string_view scene) {
  std::vector<std::string> names;
  for (const auto& [name, file] : content.scenes()) names.push_back(name);
  return platform::Content::catalogueFile(content.folder()).string() + ": no scene named '" +
         platform::textExcerpt(scene) + "'" + didYouMean(nearestNames(scene, names)) + " (arbook scenes lists them)";
}

std::optional<BookScenes> bookScenes(const std::string& folder, const std::string& scene, std::ostream& err) {
  BookScenes books;
  try {
    books.content = std::make_shared<const platform::Content>(platform::Content::load(folder));
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return std::nullopt;
  }
  if (!scene.empty()) {
    if (!books.content->hasScene(scene)) {
      err << "error: " << unknownScene(*books.content, scene) << '\n';
      return std::nullopt;
    }
    books.scenes.push_back(scene);
    return books;
  }
  std::set<std::filesystem::path> files;
  // The set holds resolved paths, so of two names for one file the first one met is kept.
  for (const auto& [name, file] : books.content->scenes())
    if (files.insert(books.content->sceneFile(name)).second) books.scenes.push_back(name);
  return books;
}

}  // namespace arbook
