// arbook pages score: how well each page of a book tracks, measured.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <optional>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/book_scenes.hpp"
#include "apps/arbook/commands.hpp"
#include "platform/backends/vision/camera_tracker.hpp"
#include "platform/backends/vision/page_score.hpp"
#include "platform/core/content.hpp"
#include "platform/core/progress_line.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook {

namespace {

namespace vision = platform::vision;

// Filled by the command line parser through references to these fields, then read by scorePages
// once the command runs. An empty `scene` means every book.
struct PagesOptions {
  std::string content;
  std::string scene;
  bool json = false;
  vision::ScoreSettings settings;
};

// The photographs that stand behind the pages, as in the accuracy figures
// of docs/tracking.md: Debian's python3-skimage textures, where installed.
const char* const kBackgroundFolder = "/usr/lib/python3/dist-packages/skimage/data";
const char* const kBackgrounds[] = {"brick.png", "grass.png", "gravel.png", "cell.png"};

// An empty result is a valid answer, not an error: the scores are then measured with the drawn
// desk behind the pages, and the heading of each book says which of the two was used.
std::vector<cv::Mat> backgroundPictures() {
  std::vector<cv::Mat> out;
  for (const char* name : kBackgrounds) {
    cv::Mat picture = cv::imread((std::filesystem::path(kBackgroundFolder) / name).string(), cv::IMREAD_COLOR);
    if (picture.empty()) return {};  // all of them or none, so a score means the same everywhere
    out.push_back(std::move(picture));
  }
  return out;
}

// Goes through the chosen scenes one by one: opens the scene, collects its pages, loads their
// features, measures them and prints the scores. A low score does not change the exit status; only
// a choice of book that fails, a scene that does not open or a page picture that does not load
// gives kBadInput.
int scorePages(const PagesOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  std::optional<BookScenes> chosen = bookScenes(opt.content, opt.scene, err);
  if (!chosen) return kBadInput;
  const std::shared_ptr<const platform::Content> content = chosen->content;
  const std::vector<std::string>& scenes = chosen->scenes;
  int books = 0;
  int leftOut = 0;  // pages whose picture did not load
  // A copy, since the options are const here and the backgrounds are added to it; they are read
  // once and serve all the books.
  vision::ScoreSettings settings = opt.settings;
  settings.backgrounds = backgroundPictures();
  for (const std::string& scene : scenes) {
    // A new engine for each scene, so nothing from one book's scene is left when the next one
    // opens.
    platform::Engine engine;
    engine.log().setConsole(false);
    engine.setContent(content);
    std::vector<vision::PageImage> pages;
    try {
      engine.openScene(scene);
      pages = vision::scenePages(engine);
    } catch (const std::exception& e) {
      // Ends the whole command at the first scene that fails; the books scored before it have
      // already been printed.
      err << "error: scene '" << scene << "': " << e.what() << '\n';
      return kBadInput;
    }
    // A scene without pages is not an error. It is passed over silently when every book is scored,
    // and mentioned only when --scene asked for it by name.
    if (pages.empty()) {
      if (!opt.scene.empty()) out << fmt::format("scene '{}' has no page anchors\n", scene);
      continue;
    }
    const std::string book = vision::bookOfScene(*content, scene);
    std::vector<std::string> warnings;
    const auto db = vision::PageDatabase::load(pages, vision::featureCacheFiles(*content, book), &warnings);
    // With --json the heading is left out, so that each book stays one line. `books` is still 0 at
    // the first heading, so the blank line comes only between books.
    if (!opt.json)
      out << fmt::format("{}book {} (scene '{}'): {} pages, {} pictures each on the hard camera, {}\n",
                         books++ ? "\n" : "", book, scene, pages.size(), settings.pictures,
                         settings.backgrounds.empty() ? "the drawn desk behind"
                                                      : "python3-skimage's photographs behind");
    for (const auto& w : warnings) err << "warning: " << w << '\n';
    std::vector<vision::SyntheticPage> art;
    // Only pages the database knows are measured. Their pictures are read again here, in colour,
    // because the synthetic views are made from the picture itself.
    for (const auto& p : pages)
      if (db->find(p.name) >= 0) art.push_back({p.name, cv::imread(p.file.string(), cv::IMREAD_COLOR), p.width});
    platform::ProgressLine progress(fmt::format("scoring the pages of {}", book), pages.size());
    auto scores = vision::scorePages(db, art, settings, [&](std::size_t done, std::size_t) { progress.update(done); });
    // Takes the progress line away before the scores are printed.
    progress.clear();
    // A page whose picture did not load is the weakest of all: it cannot be found.
    for (const auto& p : pages)
      if (db->find(p.name) < 0) {
        // The page was kept out of `art`, so scorePages returned nothing for it; without this
        // entry it would be missing from the report. The entry carries the reason in `problem`.
        vision::PageScore none;
        none.page = p.name;
        none.problem = fmt::format("no picture that loads ({})", p.file.filename().string());
        scores.push_back(std::move(none));
        ++leftOut;
      }
    if (opt.json) vision::printScoresJson(book, scene, scores, out);
    else vision::printScores(scores, out);
  }
  // Checked after the last book, so one bad picture does not keep the others from being scored,
  // yet the exit status still tells a script that the report has gaps.
  if (leftOut > 0) {
    err << fmt::format("error: {} page{} without a picture that loads (see the warnings above)\n", leftOut,
                       leftOut == 1 ? "" : "s");
    return kBadInput;
  }
  return kOk;
}

}  // namespace

Command addPagesCommand(CLI::App& app) {
  // Shared, because the parser writes to these fields after this function has returned and the
  // action reads them later still; the action's copy of the pointer keeps them alive.
  auto opt = std::make_shared<PagesOptions>();
  opt->content = defaultContent();
  CLI::App* pages = app.add_subcommand("pages", "The books' printed pages");
  // `pages` does nothing by itself: the parser refuses it unless a subcommand is named.
  pages->require_subcommand(1);
  CLI::App* score = pages->add_subcommand("score",
                                          "Rate each page 0 to 100 by how often the tracker finds it in pictures of "
                                          "the hard camera; name the weak ones and why");
  score->add_option("--content", opt->content, "Content folder with catalogue.json")->capture_default_str();
  score->add_option("--scene", opt->scene, "Only this scene's book (default: every book)");
  score->add_flag("--json", opt->json, "One line of JSON a book, each page with its score, the pictures it was found in, its figures and terms");
  // The range is checked while parsing, so scorePages never gets a count of zero or less from the
  // command line.
  score->add_option("--pictures", opt->settings.pictures,
                    "Pictures of each page through the hard camera, the page filling a quarter of it or more")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  score->add_option("--threads", opt->settings.threads, "Pages measured side by side (default: one a core, at most 16)")
      ->check(CLI::Range(1, 256));
  // The command is returned as `pages`, the parent, while its action runs the scoring of `score`.
  return {pages, [opt](std::ostream& out, std::ostream& err) { return scorePages(*opt, out, err); }};
}

}  // namespace arbook
