#pragma once
// The names a reader sees for the content's pages, models and buttons: the
// table `names.json` of a content folder, beside its catalogue. Scenes,
// handlers and pictures keep their code names ("caneCorso", "kidscover");
// the table gives each one the name shown for it ("Cane Corso", "Cover").
//
//   { "pages":   { "kidscover": "Cover", "A": "A is for astronaut", ... },
//     "models":  { "AfricanElephant": "African elephant", ... },
//     "buttons": { "Reset": "Reset", ... } }
//
// Every value is a text that is not empty. A folder without the file has an
// empty table.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class DisplayNames {
 public:
  enum class Kind { Page, Model, Button };

  // The table of `folder` (its "names.json"), empty when the file is not
  // there. Throws LoadError naming the file and the entry at the first
  // problem: not JSON, a part that is not an object of texts, an empty name.
  static DisplayNames load(const std::filesystem::path& folder);
  static std::filesystem::path file(const std::filesystem::path& folder);

  // The display name of `name`, or nullptr when the table has none.
  const std::string* find(Kind kind, std::string_view name) const;
  // The display name of `name`, else `name` itself.
  std::string_view shown(Kind kind, std::string_view name) const;
  bool empty() const { return pages_.empty() && models_.empty() && buttons_.empty(); }

 private:
  using Table = std::map<std::string, std::string, std::less<>>;
  const Table& table(Kind kind) const;
  Table pages_, models_, buttons_;
};

}  // namespace platform
