#pragma once
// The books a page command goes through: one scene named with --scene, or
// every scene file of the catalogue once.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/content.hpp"

namespace arbook {

struct BookScenes {
  std::shared_ptr<const platform::Content> content;
  std::vector<std::string> scenes;  // catalogue names, one per scene file
};

// The content folder `folder` and the scenes to go through: `scene` alone,
// or, when it is empty, one name for each scene file of the catalogue (two
// names of one file count once). On bad input writes the one-line error to
// `err` and gives nothing.
std::optional<BookScenes> bookScenes(const std::string& folder, const std::string& scene, std::ostream& err);

// "FOLDER/catalogue.json: no scene named 'X'; did you mean 'Y'? (arbook
// scenes lists them)": the error for a scene the catalogue lacks.
std::string unknownScene(const platform::Content& content, std::string_view scene);

}  // namespace arbook
