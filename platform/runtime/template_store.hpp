#pragma once
// The template store: object templates read from the content's `templates/`
// folder once and kept for the engine's life.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Content;
class Log;

// An object template from the content's template store.
struct Template {
  std::string name;
  std::string file;
  nlohmann::json document;
};

class TemplateStore {
 public:
  // The template stored under `name`, read at the first request. A name the
  // store does not hold, or a file that does not read, is reported to `log`
  // and gives null (and is asked again next time).
  const Template* load(std::string_view name, const Content* content, Log& log);
  // Reads the file of every template kept again, in place (what holds a
  // template sees the new data). One that no longer reads keeps its data;
  // gives the errors, one line each.
  std::vector<std::string> reread();

 private:
  std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
};

}  // namespace platform
