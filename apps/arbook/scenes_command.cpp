// `arbook scenes [--content DIR] [--json]`: the catalogue's scenes, with their
// files, the handlers that open them and the pages the camera can find in
// them.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/commands.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/scene_data.hpp"
#include "platform/runtime/scene_staging.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/runtime/tree_walk.hpp"

namespace arbook {

namespace {

struct ScenesOptions {
  std::string content;
  bool json = false;
};

using Json = nlohmann::ordered_json;

// "Class.handler" of every registered handler that opens `scene`.
std::vector<std::string> openersOf(const std::string& scene) {
  std::vector<std::string> out;
  const platform::ClassDB& db = platform::ClassDB::instance();
  for (const std::string& name : db.names())
    for (const platform::HandlerInfo& h : db.find(name)->handlers)
      for (const std::string& opens : h.opens)
        if (opens == scene) out.push_back(name + "." + h.name);
  return out;
}

// The pages of `scene`'s page anchors, in file order: the scene is built,
// not run (no creation step runs), and put away again.
std::vector<std::string> pagesOf(platform::Engine& engine, const platform::Content& content, const std::string& scene) {
  platform::SceneBuilder builder(engine, content, 1);
  const std::vector<platform::SceneObject*> roots = builder.build(scene);
  std::vector<platform::SceneObject*> all;
  platform::collectTree(roots, all);
  std::vector<std::string> pages;
  for (const platform::SceneObject* o : all)
    for (const auto& c : o->components())
      if (const auto* anchor = dynamic_cast<const platform::PageAnchor*>(c.get())) pages.push_back(anchor->page);
  static_cast<platform::SceneStaging&>(engine).discardStaged(roots);
  return pages;
}

int runScenes(const ScenesOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  std::shared_ptr<const platform::Content> content;
  Json list = Json::array();
  try {
    content = std::make_shared<const platform::Content>(platform::Content::load(opt.content));
    platform::Engine engine;
    engine.setContent(content);
    for (const auto& [name, file] : content->scenes())
      list.push_back({{"name", name},
                      {"file", file},
                      {"start", name == content->startScene()},
                      {"openedBy", openersOf(name)},
                      {"pages", pagesOf(engine, *content, name)}});
  } catch (const platform::LoadError& e) {
    err << "error: " << e.what() << " (arbook check --content " << opt.content << " lists every problem)\n";
    return kBadInput;
  }
  if (opt.json) {
    out << Json{{"content", content->folder().string()}, {"scenes", list}}.dump(2) << '\n';
    return kOk;
  }
  std::size_t nameWidth = 0, fileWidth = 0;
  for (const Json& s : list) {
    nameWidth = std::max(nameWidth, s["name"].get_ref<const std::string&>().size() + 2);
    fileWidth = std::max(fileWidth, s["file"].get_ref<const std::string&>().size());
  }
  for (const Json& s : list) {
    std::string how = s["start"].get<bool>() ? "the start scene" : "";
    for (const Json& h : s["openedBy"]) how += (how.empty() ? "opened by " : ", ") + h.get<std::string>();
    if (how.empty()) how = "opened by name only (--scene, or a scenario's scene)";
    const std::size_t pages = s["pages"].size();
    out << fmt::format("{:<{}} {:<{}}  {:>9}  {}\n", "'" + s["name"].get<std::string>() + "'", nameWidth,
                       s["file"].get<std::string>(), fileWidth,
                       pages == 0 ? "no pages" : fmt::format("{} page{}", pages, pages == 1 ? "" : "s"), how);
  }
  return kOk;
}

}  // namespace

Command addScenesCommand(CLI::App& app) {
  auto opt = std::make_shared<ScenesOptions>();
  opt->content = defaultContent();
  CLI::App* cmd = app.add_subcommand("scenes", "List the catalogue's scenes: file, what opens them, their pages");
  cmd->add_option("--content", opt->content, "Content folder with catalogue.json")->capture_default_str();
  cmd->add_flag("--json", opt->json, "Write the list as JSON, with every page's name");
  return {cmd, [opt](std::ostream& out, std::ostream& err) { return runScenes(*opt, out, err); }};
}

}  // namespace arbook
