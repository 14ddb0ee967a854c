// `arbook scenes [--content DIR] [--json]`: the catalogue's scenes, with their
// files, the handlers that open them and the pages the camera can find in
// them.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/commands.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/core/json_file.hpp"
#include "platform/runtime/tracker.hpp"

namespace arbook {

namespace {

// Gathers one JSON entry per scene of the content folder, then prints the array as JSON or as an
// aligned table, so both forms come from the same data. An entry joins the catalogue's name and
// file, the registered handlers that list the scene, and the page anchors read from the scene
// file. Both lookups use the class registry, so runScenes registers the classes before it loads
// anything. The parser fills a shared options object, which the returned callback reads when the
// command runs.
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

// The pages of `scene`'s page anchors, in file order (parents before their
// children): read from the scene file alone, nothing built, so no model or
// sound is read (`arbook check` is the one that checks a scene whole).
std::vector<std::string> pagesOf(const platform::Content& content, const std::string& scene) {
  const platform::FlatJson doc = platform::readFlatJsonFile(content.sceneFile(scene));
  std::vector<std::string> pages;
  // Whether a class is a page anchor (a registered kind of one, too), and
  // the page it names when the scene gives none.
  std::map<std::string, std::optional<std::string>, std::less<>> anchors;
  // Builds a class at most once per scene file and answers from the map afterwards. The returned
  // reference stays good while other classes are added, because a std::map does not move its
  // entries.
  auto anchorClass = [&](std::string_view name) -> const std::optional<std::string>& {
    auto it = anchors.find(name);
    if (it != anchors.end()) return it->second;
    std::optional<std::string> page;
    // An unregistered class, one without a create function and one that is no PageAnchor all leave
    // `page` empty, and that answer is kept too. The cast also accepts classes derived from
    // PageAnchor.
    if (const platform::ClassInfo* info = platform::ClassDB::instance().find(name); info && info->create)
      if (const std::unique_ptr<platform::Component> made = info->create();
          const auto* anchor = dynamic_cast<const platform::PageAnchor*>(made.get()))
        page = anchor->page;
    return anchors.emplace(std::string(name), std::move(page)).first->second;
  };
  // Shared by all the member() calls below, so each result has to be tested before the next lookup
  // or recursion overwrites it.
  bool found = false;
  // A lambda cannot name itself, so it gets itself as `self`. An object's own pages are pushed
  // before its children are visited, which gives the parents-first order.
  auto visit = [&](auto&& self, const platform::FlatJson::Value& object) -> void {
    if (!object.isObject()) return;
    const platform::FlatJson::Value components = object.member("components", found);
    if (found && components.isArray())
      components.forEachElement([&](const platform::FlatJson::Value& c) {
        if (!c.isObject()) return;
        const platform::FlatJson::Value cls = c.member("class", found);
        if (!found || !cls.isString()) return;
        const std::optional<std::string>& anchor = anchorClass(cls.text());
        if (!anchor) return;
        // A copy, so that a page named in this component's fields does not change the default kept
        // for the class.
        std::string page = *anchor;
        if (const platform::FlatJson::Value fields = c.member("fields", found); found && fields.isObject())
          if (const platform::FlatJson::Value named = fields.member("page", found); found && named.isString())
            page = named.text();
        pages.push_back(std::move(page));
      });
    const platform::FlatJson::Value children = object.member("children", found);
    if (found && children.isArray())
      children.forEachElement([&](const platform::FlatJson::Value& child) { self(self, child); });
  };
  if (!doc.root().isObject()) return pages;
  const platform::FlatJson::Value objects = doc.root().member("objects", found);
  if (found && objects.isArray())
    objects.forEachElement([&](const platform::FlatJson::Value& o) { visit(visit, o); });
  return pages;
}

int runScenes(const ScenesOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  std::shared_ptr<const platform::Content> content;
  Json list = Json::array();
  // Nothing goes to `out` until the whole list stands, so a LoadError at a late scene leaves no
  // half-printed list.
  try {
    content = std::make_shared<const platform::Content>(platform::Content::load(opt.content));
    for (const auto& [name, file] : content->scenes())
      list.push_back({{"name", name},
                      {"file", file},
                      {"start", name == content->startScene()},
                      {"openedBy", openersOf(name)},
                      {"pages", pagesOf(*content, name)}});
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
    // The 2 is for the quotes put round the name below: Fruits takes 8 columns.
    nameWidth = std::max(nameWidth, s["name"].get_ref<const std::string&>().size() + 2);
    fileWidth = std::max(fileWidth, s["file"].get_ref<const std::string&>().size());
  }
  for (const Json& s : list) {
    std::string how = s["start"].get<bool>() ? "the start scene" : "";
    // The first opener follows "opened by " only when the text is still empty; a start scene reads
    // "the start scene, Menu.open".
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
  // Capturing the shared pointer by value keeps the options alive after this function returns; the
  // parser writes into the same object.
  return {cmd, [opt](std::ostream& out, std::ostream& err) { return runScenes(*opt, out, err); }};
}

}  // namespace arbook
