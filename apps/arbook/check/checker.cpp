/*
 * Checks a content folder without playing it and gathers everything it finds in one report.
 * Checker::run reads the catalogue, then takes each chosen scene file through the loader's checks
 * and a row of passes that share one SceneModel. Those passes also note which scenes each file's
 * handlers open. The templates and the way from the start scene are checked only when the whole
 * folder is, and the second of these needs the notes of all scene files, so it comes after them.
 * checkContent hands the finished report to setAsideIntended before returning it.
 */
#include "apps/arbook/check/checker.hpp"

#include "apps/arbook/check/intended.hpp"
#include "apps/arbook/check/scene_model.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/picture_file.hpp"
#include "platform/core/file_read.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/core/display_names.hpp"
#include "platform/core/model_file.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/scene_data.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/services/links.hpp"

namespace arbook::check {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The slash test stops 'Pages/Cat2' from counting as under 'Pages/Cat'. A path is not under
// itself, and the length test makes the index valid.
bool under(std::string_view path, std::string_view ancestor) {
  return path.size() > ancestor.size() && path.starts_with(ancestor) && path[ancestor.size()] == '/';
}

// The items A and B give 'A', 'B' with the quotes; an empty list gives empty text.
std::string quotedList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "'" : ", '") + s + "'";
  return out;
}

// "object 'A', component C, field 'f'" back into its parts.
void splitPlace(const std::string& place, Finding& f) {
  // Component and field are optional: "object 'Menu/Play', component Button" gives an object and a
  // component, and the unmatched field group gives empty text. A place of another shape goes whole
  // into `field`, so nothing of it is lost. The regex is static so that it is built once.
  static const std::regex shape(R"(^object '(.*?)'(?:, component ([^,]+?))?(?:, field '(.*)')?$)");
  std::smatch m;
  if (std::regex_match(place, m, shape)) {
    f.object = m[1];
    f.component = m[2];
    f.field = m[3];
  } else {
    f.field = place;
  }
}

// ---------------------------------------------------------------- the checker

class Checker {
 public:
  explicit Checker(const Options& options) : options_(options) {}

  // Moves the report out at the end and fills members on the way, so a Checker is good for one
  // run.
  Report run() {
    std::vector<platform::LoadProblem> problems;
    // The problems are collected in a list, so a faulty entry becomes a finding and the rest of
    // the folder can still be checked.
    auto content = std::make_shared<const platform::Content>(platform::Content::read(options_.content, problems));
    // A borrowed pointer: the local shared pointer keeps the content alive until run() returns,
    // and the check methods are called only from within run().
    content_ = content.get();
    const std::string catalogue = platform::Content::catalogueFile(content_->folder()).string();
    for (const platform::LoadProblem& p : problems) loaderFinding(catalogue, p);
    // A wrong scene name is a mistake in the request and not in the content, so it throws and
    // gives no finding.
    for (const std::string& name : options_.scenes)
      if (!content_->hasScene(name))
        throw std::invalid_argument(fmt::format("{}: no scene named '{}'", catalogue, name));
    // load() builds its SceneBuilder on this engine, so the content is set before the first scene
    // is checked.
    engine_.setContent(content);
    std::error_code ec;
    // Whether the table exists is kept apart from loading it: without a table no page is asked for
    // a display name. The error code overload keeps a file system error from throwing.
    hasNames_ = fs::exists(platform::DisplayNames::file(content_->folder()), ec);
    try {
      names_ = platform::DisplayNames::load(content_->folder());
    } catch (const platform::LoadError& e) {
      const std::string file = platform::DisplayNames::file(content_->folder()).string();
      std::string what = e.what();
      // The finding carries the file in its own field, so the same path is cut from the message;
      // the 2 is for the colon and the space.
      if (what.starts_with(file + ": ")) what.erase(0, file.size() + 2);
      add({Severity::Error, "load", file, "", "", "", what});
    }

    const bool whole = options_.scenes.empty();
    // Grouping by file checks a file once even when two catalogue names lead to it, while both
    // names still reach checkBindings.
    std::map<std::string, std::vector<std::string>> files;  // file in the folder -> its scene names
    for (const auto& [name, file] : content_->scenes())
      if (whole || std::find(options_.scenes.begin(), options_.scenes.end(), name) != options_.scenes.end())
        files[file].push_back(name);
    for (const auto& [file, names] : files) checkScene(file, names);
    // With only some scenes chosen, `opens_` lacks the links of the others, and checkReach would
    // call scenes unreachable that are not.
    if (whole) {
      checkTemplates();
      checkReach(catalogue);
    }
    checkLinks(catalogue);
    return std::move(report_);
  }

 private:
  void add(Finding f) { report_.findings.push_back(std::move(f)); }

  void loaderFinding(const std::string& file, const platform::LoadProblem& p) {
    Finding f{Severity::Error, "load", file, "", "", "", p.what};
    splitPlace(p.place, f);
    add(std::move(f));
  }

  // The document of `file`, or none after a finding when it cannot be read.
  std::optional<json> read(const fs::path& file) {
    // A read failure becomes a finding and an empty result, so one bad file does not end the run.
    try {
      return platform::readJsonFile(file);
    } catch (const platform::LoadError& e) {
      std::string what = e.what();
      const std::string prefix = file.string() + ": ";
      if (what.starts_with(prefix)) what.erase(0, prefix.size());
      add({Severity::Error, "load", file.string(), "", "", "", what});
      return std::nullopt;
    }
  }

  // The document of `file`, after a finding for each problem the loader has
  // with it; none when it cannot be read.
  std::optional<json> load(const fs::path& file) {
    // The document is returned even when the loader has problems with it, so the later passes also
    // meet bindings and slots that lead nowhere and have to skip them.
    std::optional<json> doc = read(file);
    if (doc)
      for (const platform::LoadProblem& p :
           platform::SceneBuilder(engine_, *content_, 1).checkDocument(*doc, file.string()))
        loaderFinding(file.string(), p);
    return doc;
  }

  void checkScene(const std::string& rel, const std::vector<std::string>& names) {
    const fs::path file = content_->folder() / rel;
    // Counted before reading, so a file that cannot be read is in the total too.
    ++report_.sceneFiles;
    const std::optional<json> doc = load(file);
    if (!doc) return;
    // The passes below only read the model. They share it so that paths and bindings are worked
    // out once for each file.
    const SceneModel model(*doc);
    checkBindings(file.string(), model, names);
    // The book's name is the file name without folder and extension: 'scenes/zoo.json' gives
    // 'zoo', whose pictures are looked for in pages/zoo.
    checkPages(file.string(), fs::path(rel).stem().string(), model);
    checkTemplateNames(file.string(), model);
    checkHidden(file.string(), model);
    checkMeshes(file.string(), model);
    checkSounds(file.string(), model);
    checkModels(file.string(), model);
  }

  // What each MeshView draws: a model file inside the folder, a built-in
  // shape, or (with neither) nothing of its own.
  void checkMeshes(const std::string& file, const SceneModel& model) {
    for (const std::string& path : model.order)
      for (const ComponentNode& c : model.objects.at(path).components) {
        if (c.info->name != "MeshView") continue;
        const std::string mesh = textField(c, "mesh", "");
        // A view without a mesh is allowed and gives no finding.
        if (mesh.empty()) continue;
        if (mesh.ends_with(".gltf") || mesh.ends_with(".glb")) {
          // A name that contentFile gives no path for and a path that is not a regular file get
          // the same finding.
          const auto found = content_->contentFile(mesh);
          std::error_code ec;
          if (!found || !fs::is_regular_file(*found, ec))
            add({Severity::Error, "mesh", file, path, c.info->name, "mesh",
                 fmt::format("no model file '{}' in the content folder: the window cannot show the scene",
                             platform::textExcerpt(mesh))});
        } else if (textField(c, "shape", "").empty()) {
          add({Severity::Warning, "mesh", file, path, c.info->name, "mesh",
               fmt::format("'{}' is neither a model file (.gltf or .glb) nor a built-in shape (field 'shape'): "
                           "the object draws nothing of its own",
                           platform::textExcerpt(mesh))});
        }
      }
  }

  // Sound controls: a binding that plays an emitter needs the emitter to
  // have a clip; an object named as a sound ("...Sound") needs a clip of its
  // own or a binding of its own that plays one.
  void checkSounds(const std::string& file, const SceneModel& model) {
    // Empty text covers both an object without an emitter and an emitter without a clip.
    const auto clipOf = [&](std::string_view path) -> std::string {
      const ComponentNode* e = model.component(path, "AudioEmitter");
      return e ? textField(*e, "clip", "") : std::string();
    };
    // The first loop has to finish before the second starts: the second skips the emitters already
    // reported and the objects whose own bindings play something.
    std::set<std::string> reported, playing;  // emitters without a clip; objects whose bindings play a clip
    for (const BindingUse& b : model.bindings) {
      if (b.cls != "AudioEmitter" || b.handler != "play" || !model.component(b.target, "AudioEmitter")) continue;
      if (!clipOf(b.target).empty()) {
        // The object holding the binding is noted, not the emitter: a 'BarkSound' button that
        // plays a clip on another object needs no clip of its own.
        playing.insert(b.object);
      } else if (reported.insert(b.target).second) {
        // An emitter that three bindings play is reported once, with the first of them named.
        add({Severity::Error, "sound", file, b.target, "AudioEmitter", "clip",
             fmt::format("'{}' plays it, but it has no clip: the sound control is silent", b.object)});
      }
    }
    for (const std::string& path : model.order) {
      // For a path without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is
      // the name.
      const std::string name = path.substr(path.rfind('/') + 1);
      if (!name.ends_with("Sound") || reported.contains(path) || playing.contains(path)) continue;
      if (clipOf(path).empty())
        add({Severity::Warning, "sound", file, path, "", "",
             "a sound control without a clip (an AudioEmitter with 'clip', or a binding playing one): it plays "
             "nothing"});
    }
  }

  // Every model file a MeshView names, when it is there (checkMeshes says
  // when not), reads and passes the model checks: each file once, at the
  // first view naming it.
  void checkModels(const std::string& file, const SceneModel& model) {
    for (const std::string& path : model.order)
      for (const ComponentNode& c : model.objects.at(path).components) {
        if (c.info->name != "MeshView") continue;
        const std::string name = textField(c, "mesh", "");
        // The insertion is tested last, so only names of model files enter the set. It is shared
        // by scenes and templates, so a model used in ten places is read once.
        if ((!name.ends_with(".gltf") && !name.ends_with(".glb")) || !modelsSeen_.insert(name).second) continue;
        const auto found = content_->contentFile(name);
        std::error_code ec;
        if (!found || !fs::is_regular_file(*found, ec)) continue;
        try {
          // The result is dropped on purpose: what counts is whether reading throws.
          platform::readModelFile(content_->folder(), name);
        } catch (const platform::ModelFileError& e) {
          add({Severity::Error, "model", file, path, "MeshView", "mesh", e.what()});
        }
      }
  }

  // Bound handlers: what they would write, and which scenes they open.
  void checkBindings(const std::string& file, const SceneModel& model, const std::vector<std::string>& names) {
    // Filled for each binding and stored in `opens_` at the end, where checkReach follows it from
    // scene to scene.
    std::set<std::string> opened;
    std::set<std::pair<std::string, std::string>> walked;  // (target component, handler) already followed
    for (const BindingUse& b : model.bindings) {
      const ComponentNode* target = model.component(b.target, b.cls);
      const platform::HandlerInfo* handler = target ? target->info->handler(b.handler) : nullptr;
      if (!handler) continue;  // the loader reports it
      for (const std::string& scene : handler->opens) {
        // The name goes in even when the catalogue lacks it; checkReach filters such names out
        // later.
        opened.insert(scene);
        if (!content_->hasScene(scene))
          add({Severity::Error, "scene-missing", file, b.object, b.component, b.field,
               fmt::format("{}.{} opens scene '{}', which the catalogue does not hold: the engine would log it and "
                           "stay in the current scene",
                           b.cls, b.handler, scene)});
      }
      // A missing scene is reported for each binding, but the steps are walked once for each
      // target component and handler, so two buttons bound to one handler do not repeat its empty
      // slot. The line break keeps path and class apart in the key.
      if (!walked.emplace(b.target + "\n" + b.cls, b.handler).second) continue;
      const auto* steps = stepsOf(*target->info, *handler);
      // No steps means that nothing is known of what the handler writes, so there is nothing to
      // check.
      if (!steps) continue;
      for (std::size_t i = 0; i < steps->size(); ++i) {
        const platform::SlotWrite& step = (*steps)[i];
        if (slotPath(*target, step.slot)) continue;
        // `i` counts from 0, so it equals the number of steps done before the stop: an empty
        // second slot of three reads 'after 1 of its 3 steps'.
        add({Severity::Error, "empty-slot", file, b.target, b.cls, step.slot,
             fmt::format("empty, but {}.{} (bound at object '{}', component {}, field '{}') {} it: the engine "
                         "would stop that handler at this step with a null reference, after {} of its {} steps",
                         b.cls, b.handler, b.object, b.component, b.field,
                         step.call.empty() ? "writes" : fmt::format("calls {} on", step.call), i, steps->size())});
        break;  // the handler goes no further
      }
    }
    opens_[file] = std::move(opened);
    // Every name of the file leads to the same entry of `opens_`, so the full path used as key
    // must be the same in both maps.
    for (const std::string& name : names) fileOf_[name] = file;
  }

  // What the handlers bound to `list` of `anchor` switch on (`value` true)
  // or off, in order, following the calls a step makes to another board.
  std::vector<std::string> switched(const SceneModel& model, const ComponentNode& anchor, std::string_view list,
                                    bool value, bool& known) {
    // Bindings are followed in the model's order into one list, so an object that two handlers
    // switch is there once. `known` is only ever set to true, which lets a caller pass the same
    // flag through two lists.
    std::vector<std::string> out;
    for (const BindingUse& b : model.bindings)
      if (b.object == anchor.object && b.component == anchor.info->name && b.field == list)
        follow(model, model.component(b.target, b.cls), b.handler, value, known, out, 0);
    return out;
  }

  // Walks the steps of one handler and appends to `out` the paths it sets to `value`. It calls
  // itself for steps that call a handler of another object, with the same list and flag.
  void follow(const SceneModel& model, const ComponentNode* target, std::string_view handlerName, bool value,
              bool& known, std::vector<std::string>& out, int depth) {
    constexpr int kMaxCallDepth = 8;  // boards calling boards; a loop would never end a run either
    const platform::HandlerInfo* handler = target ? target->info->handler(handlerName) : nullptr;
    const auto* steps = handler ? stepsOf(*target->info, *handler) : nullptr;
    // The walk starts at depth 0 and stops past 8, so two boards that call each other end here
    // too.
    if (!steps || depth > kMaxCallDepth) return;
    // Set as soon as one handler has known steps, even if none of them switches anything to
    // `value`.
    known = true;
    for (const platform::SlotWrite& step : *steps) {
      const std::string* path = slotPath(*target, step.slot);
      // Steps after an empty slot do not count, as the handler would not reach them; what was
      // gathered before it stays in the list.
      if (!path) return;  // reported as an empty slot; the handler stops there
      if (!step.call.empty()) {
        // A call step switches nothing itself. The wanted value is passed on, and the target is
        // the first component there with such a handler; null when there is none, which ends that
        // branch.
        follow(model, componentWithHandler(model, *path, step.call), step.call, value, known, out, depth + 1);
      } else if (step.value == value && std::find(out.begin(), out.end(), *path) == out.end()) {
        out.push_back(*path);
      }
    }
  }

  // Every object some handler bound in the scene switches on.
  std::set<std::string> shownAnywhere(const SceneModel& model) {
    // follow() needs the flag, but here its result does not matter.
    bool known = false;
    std::vector<std::string> out;
    for (const BindingUse& b : model.bindings)
      follow(model, model.component(b.target, b.cls), b.handler, true, known, out, 0);
    return {out.begin(), out.end()};
  }

  // The first component on the object at `path` whose class has `handler`.
  static const ComponentNode* componentWithHandler(const SceneModel& model, const std::string& path,
                                                   std::string_view handler) {
    // The order of the components decides when two of them have a handler of the same name.
    auto it = model.objects.find(path);
    if (it == model.objects.end()) return nullptr;
    for (const ComponentNode& c : it->second.components)
      if (c.info->handler(handler)) return &c;
    return nullptr;
  }

  void checkPages(const std::string& file, const std::string& book, const SceneModel& model) {
    std::map<std::string, std::string> anchorOf;  // page -> first anchor's path
    // Worked out once for the scene, since comparePage needs it for each anchor.
    const std::set<std::string> shown = shownAnywhere(model);
    // The camera tracker knows a book's pages by their pictures.
    const fs::path pictures = content_->folder() / "pages" / book;
    std::error_code ec;
    // Without the folder the book gets one warning at the end, in place of one error for each
    // page.
    const bool hasPictures = fs::is_directory(pictures, ec);
    for (const std::string& path : model.order)
      for (const ComponentNode& c : model.objects.at(path).components) {
        if (!isPageAnchor(*c.info)) continue;
        const std::string& cls = c.info->name;
        const std::string page = textField(c, "page", "");
        if (page.empty()) {
          // A page without a name goes neither into `anchorOf` nor through the picture check, so
          // two nameless anchors are not reported as sharing a page.
          add({Severity::Error, "page-name", file, path, cls, "page",
               "the anchor names no page: the tracker cannot find it"});
        } else if (auto [it, fresh] = anchorOf.emplace(page, path); !fresh) {
          // emplace leaves an existing entry alone, so `it` still points to the first anchor of
          // the page, the one the message names.
          add({Severity::Error, "page-shared", file, path, cls, "page",
               fmt::format("page '{}' is anchored at '{}' already: the tracker drives the first anchor of a page "
                           "only, so this one is never found",
                           page, it->second)});
        } else {
          // Reached only for the first anchor of a page, so the picture and the display name are
          // checked once for each page of the book.
          if (hasPictures) checkPicture(file, book, c, page);
          if (hasNames_ && !names_.find(platform::DisplayNames::Kind::Page, page))
            add({Severity::Warning, "display-name", file, path, cls, "page",
                 fmt::format("page '{}' has no display name in {}: readers see its code name", page,
                             platform::DisplayNames::file(content_->folder()).string())});
        }
        // A missing list, a value that is not an array and an empty array all count as unbound.
        // `fields` may be null, so it is tested first.
        const auto bound = [&](std::string_view list) {
          return c.fields && c.fields->contains(list) && (*c.fields)[list].is_array() && !(*c.fields)[list].empty();
        };
        if (!bound("onFound") && !bound("onLost"))
          add({Severity::Warning, "page-unbound", file, path, cls, "",
               fmt::format("no handler is bound to page '{}' being found or lost: finding it shows nothing", page)});
        comparePage(file, model, shown, c, page);
      }
    if (!hasPictures && !anchorOf.empty())
      add({Severity::Warning, "page-image", file, "", "", "",
           fmt::format("no pictures of its {} (no folder pages/{}/): the camera tracker cannot find {}, "
                       "scenarios still can",
                       anchorOf.size() == 1 ? "page" : fmt::format("{} pages", anchorOf.size()), book,
                       anchorOf.size() == 1 ? "it" : "them")});
  }

  // The picture the camera tracker would know `page` by, as it would load it.
  void checkPicture(const std::string& file, const std::string& book, const ComponentNode& anchor,
                    const std::string& page) {
    // Gives void, so the code below can write `return finding(...)` to report and leave at once.
    // The first problem ends the check, because the later steps need what the earlier ones gave.
    const auto finding = [&](std::string kind, std::string message) {
      add({Severity::Error, std::move(kind), file, anchor.object, anchor.info->name, "page", std::move(message)});
    };
    fs::path picture;
    try {
      // The handler for two pictures stands first so that the general one below gets only the
      // remaining failures.
      picture = platform::vision::pageImageFile(*content_, book, page);
    } catch (const platform::vision::PagePictureKindsError& e) {
      return finding("page-image", fmt::format("page '{}' has two pictures, pages/{}/{} and {}: keep one, the "
                                               "camera tracker cannot tell which is the page",
                                               page, book, e.files[0], e.files[1]));
    } catch (const std::runtime_error&) {
      return finding("page-name",
                     fmt::format("'{}' is not a page name: page pictures are files named after their page", page));
    }
    const std::string shown = fmt::format("pages/{}/{}", book, picture.filename().string());
    // A missing file is told apart here so that it gets its own message; other troubles come out
    // when the picture is read.
    if (platform::notAFileProblem(picture) == "not found")
      return finding("page-image", fmt::format("page '{}' has no picture ({}): the camera tracker cannot load the book",
                                               page, shown));
    cv::Mat image;
    try {
      image = platform::vision::readPicture(picture, cv::IMREAD_GRAYSCALE);
    } catch (const std::runtime_error& e) {
      return finding("page-image", fmt::format("{} cannot be read as a picture ({}): the camera tracker cannot load "
                                               "the book",
                                               shown, platform::vision::problemWithout(e, picture)));
    }
    // Counts the features with the vision backend's own function and limit. A picture with exactly
    // kMinPageFeatures passes.
    const std::size_t features = platform::vision::computePageFeatures(page, image, 1.0).keypoints.size();
    if (features < static_cast<std::size_t>(platform::vision::kMinPageFeatures))
      finding("page-image", fmt::format("{} is too plain to be recognised: {} features, the camera tracker needs at "
                                        "least {} to load the book",
                                        shown, features, platform::vision::kMinPageFeatures));
  }

  // A page's found handlers switch on what its lost handlers switch off.
  void comparePage(const std::string& file, const SceneModel& model, const std::set<std::string>& shownAnywhere,
                   const ComponentNode& anchor, const std::string& page) {
    bool known = false;
    const std::vector<std::string> shown = switched(model, anchor, "onFound", true, known);
    const std::vector<std::string> hidden = switched(model, anchor, "onLost", false, known);
    // When no step of any bound handler is known, two empty lists prove nothing, so the page is
    // left alone.
    if (!known) return;
    // If found shows A and B and lost hides B and C, `stays` gets A and `neverShown` gets C.
    std::vector<std::string> stays, neverShown;
    for (const std::string& p : shown)
      if (std::find(hidden.begin(), hidden.end(), p) == hidden.end()) stays.push_back(p);
    for (const std::string& p : hidden)
      if (std::find(shown.begin(), shown.end(), p) == shown.end()) neverShown.push_back(p);
    const std::string& cls = anchor.info->name;
    if (!stays.empty()) {
      // Content under an anchor that hides it whenever the page is lost is
      // not drawn while it stays on, so leaving it on is a choice.
      const bool drawnOnlyWhenTracked =
          textField(anchor, "hide", "always") == "always" &&
          std::all_of(stays.begin(), stays.end(), [&](const std::string& p) { return under(p, anchor.object); });
      // With an anchor 'Pages/Cat' whose `hide` is 'always' or not set, leaving 'Pages/Cat/Model'
      // on is a warning. If 'Menu/Hint' is left on as well, all_of fails and the one finding for
      // both is an error.
      add({drawnOnlyWhenTracked ? Severity::Warning : Severity::Error, "page-switch", file, anchor.object, cls,
           "onLost",
           fmt::format("page '{}': the found handlers show {} and the lost handlers do not hide {}{}", page,
                       quotedList(stays), stays.size() == 1 ? "it" : "them",
                       drawnOnlyWhenTracked ? "; it stays on, though the anchor draws it only while the page is tracked"
                                            : ", so it stays on after the page is lost")});
    }
    // Hiding on loss what another handler (a button's, say) may have shown
    // is tidying up; hiding what nothing shows is a slip.
    std::erase_if(neverShown, [&](const std::string& p) { return shownAnywhere.contains(p); });
    if (!neverShown.empty())
      add({Severity::Warning, "page-switch", file, anchor.object, cls, "onFound",
           fmt::format("page '{}': the lost handlers hide {}, which no handler bound in the scene shows: once the "
                       "page is lost {} stay{} hidden",
                       page, quotedList(neverShown), neverShown.size() == 1 ? "it" : "they",
                       neverShown.size() == 1 ? "s" : "")});
  }

  // Templates the classes of the scene place.
  void checkTemplateNames(const std::string& file, const SceneModel& model) {
    // The template names come from the class and not from the scene data, so the finding names a
    // component but no field.
    for (const std::string& path : model.order)
      for (const ComponentNode& c : model.objects.at(path).components)
        for (const std::string& name : c.info->templates)
          if (!content_->templateFile(name))
            add({Severity::Error, "template", file, path, c.info->name, "",
                 fmt::format("{} places template '{}', which the template store does not hold (no templates/{}.json): "
                             "placing it would fail with a null reference",
                             c.info->name, name, name)});
  }

  // Objects hidden from the start that nothing could show.
  void checkHidden(const std::string& file, const SceneModel& model) {
    // An object counts as named when a binding targets it or when an object or component slot of
    // any component in the scene points to it. That is a broad test: it does not ask whether the
    // slot is ever used to show the object.
    std::set<std::string, std::less<>> named;
    for (const BindingUse& b : model.bindings) named.insert(b.target);
    for (const auto& [path, o] : model.objects)
      for (const ComponentNode& c : o.components)
        if (c.fields)
          for (const platform::FieldInfo& f : c.info->fields)
            if (f.kind == platform::FieldKind::Object || f.kind == platform::FieldKind::ComponentRef)
              if (const std::string* target = slotPath(c, f.name)) named.insert(*target);
    std::string skip;  // the last object reported: its children are not reported again
    for (const std::string& path : model.order) {
      // Only the last reported path is remembered, so this relies on `order` listing an object
      // before its children and keeping them together.
      if (!skip.empty() && under(path, skip)) continue;
      // Looks at the object's own flag, so a visible object in a hidden parent is not reported for
      // itself.
      if (model.objects.at(path).active || named.contains(path)) continue;
      add({Severity::Warning, "unused-object", file, path, "", "",
           "hidden from the start, and no slot or binding names it: nothing can show it"});
      skip = path;
    }
  }

  // Every template file of the store loads, and holds one top-level object.
  void checkTemplates() {
    const fs::path store = content_->folder() / "templates";
    std::error_code ec;
    // A folder without a template store is valid and gives no finding.
    if (!fs::is_directory(store, ec)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(store, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // A directory is walked in no fixed order; sorting makes the findings come out in the same
    // order each time.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      ++report_.templates;
      const std::optional<json> doc = load(file);
      if (!doc) continue;
      // Both an empty list and one of two or more objects are reported; the tests before the size
      // keep it from being asked of something that is not an array.
      if (doc->is_object() && doc->contains("objects") && (*doc)["objects"].is_array() &&
          (*doc)["objects"].size() != 1)
        add({Severity::Error, "load", file.string(), "", "", "", "a template must hold exactly one root object"});
      // Of the passes for scenes only the model check is run on a template.
      checkModels(file.string(), SceneModel(*doc));
    }
  }

  // Every catalogued scene can be reached from the start scene.
  void checkReach(const std::string& catalogue) {
    if (content_->startScene().empty()) return;  // reported with the catalogue
    // A breadth-first walk over scene names. A name is marked when it is queued, so scenes that
    // open each other are visited once and the walk ends.
    std::set<std::string> reached{content_->startScene()};
    std::deque<std::string> queue{content_->startScene()};
    while (!queue.empty()) {
      const std::string name = queue.front();
      queue.pop_front();
      // A scene whose file could not be read has no entry in either map. The brackets then create
      // empty ones, so it counts as a scene that opens nothing and does not stop the walk.
      for (const std::string& next : opens_[fileOf_[name]])
        if (content_->hasScene(next) && reached.insert(next).second) queue.push_back(next);
    }
    for (const auto& [name, file] : content_->scenes())
      if (!reached.contains(name))
        add({Severity::Warning, "unreachable", catalogue, "", "", "scenes/" + name,
             fmt::format("no button or loader on the way from the start scene '{}' opens this scene: only "
                         "'--scene' or a scenario opens it",
                         content_->startScene())});
  }

  // Link settings hold web addresses.
  void checkLinks(const std::string& catalogue) {
    const json& settings = content_->settings();
    auto links = settings.find("links");
    // Having no links in the settings is fine.
    if (links == settings.end()) return;
    // A lambda cannot name itself, so it is handed to itself as `self` to go down into nested
    // objects.
    const auto visit = [&](const auto& self, const json& v, const std::string& key) -> void {
      if (v.is_object()) {
        // The key grows with each level: links holding 'shop' with 'fr' inside is reported as
        // settings.links.shop.fr. An array is not opened up; it falls to the branch for values
        // that are not text.
        for (const auto& [k, item] : v.items()) self(self, item, key + "." + k);
      } else if (!v.is_string()) {
        add({Severity::Error, "link", catalogue, "", "", key,
             fmt::format("expected a web address, found {}: a button opening it would open nothing", v.dump())});
      } else if (!platform::isWebAddress(v.get<std::string>())) {
        add({Severity::Error, "link", catalogue, "", "", key,
             fmt::format("'{}' is not an http or https address: a button opening it would open nothing",
                         v.get<std::string>())});
      }
    };
    visit(visit, *links, "settings.links");
  }

  // A reference, so the caller's options must outlive the checker; checkContent keeps them for the
  // whole call.
  const Options& options_;
  // Null until run() has read the content; every check method reads it without a test.
  const platform::Content* content_ = nullptr;
  platform::DisplayNames names_;
  bool hasNames_ = false;  // the folder has a names table: every page needs its entry
  // Holds the content for the SceneBuilder that load() makes; no scene is opened in it here.
  platform::Engine engine_;
  Report report_;
  // Keyed by the full path, as is the file in `fileOf_`. checkBindings fills both and checkReach
  // reads them.
  std::map<std::string, std::set<std::string>> opens_;  // scene file -> scenes its bound handlers open
  std::map<std::string, std::string> fileOf_;           // scene name -> its file
  std::set<std::string> modelsSeen_;                     // model files already checked
};

}  // namespace

Report checkContent(const Options& options) {
  // The checker is a temporary that ends with this line, after its report has been moved out.
  Report report = Checker(options).run();
  // The flag says whether the whole folder was checked or only some scenes, the same test that
  // run() makes.
  setAsideIntended(options.content, options.scenes.empty(), report);
  return report;
}

}  // namespace arbook::check
