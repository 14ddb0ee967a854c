// arbook tracking-report: the tracker against the synthetic camera's truth.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <opencv2/imgcodecs.hpp>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/commands.hpp"
#include "platform/backends/vision/camera_tracker.hpp"
#include "platform/backends/vision/tracking_report.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook {

namespace {

namespace vision = platform::vision;

// Starting values for the command line: an option left out keeps what stands here, and the same
// values appear in the help. An empty `other` means that no second book is used.
struct ReportOptions {
  std::string content;
  std::string scene = "Leafwise";
  std::string other = "Fruits";
  vision::ReportSettings settings;
};

// The pages of a scene's book: features and pictures.
std::shared_ptr<const vision::PageDatabase> bookPages(const std::shared_ptr<const platform::Content>& content,
                                                      const std::string& scene,
                                                      std::vector<vision::SyntheticPage>& art) {
  // Checked first so that a mistyped name is reported together with the catalogue's path. The
  // throw ends up in report, which turns it into kBadInput.
  if (!content->hasScene(scene))
    throw std::runtime_error((content->folder() / "catalogue.json").string() + ": no scene named '" + scene + "'");
  // This engine lives only for this call. The scene is opened to learn its page anchors, and no
  // frame is stepped. Its console log is off, so the report's output stays free of it.
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(content);
  engine.openScene(scene);
  const auto pages = vision::scenePages(engine);
  if (pages.empty()) throw std::runtime_error("scene '" + scene + "' has no page anchors");
  // Pictures are appended in the order of `pages`, the same list the database is built from below,
  // so both describe the same pages.
  for (const auto& p : pages) art.push_back({p.name, cv::imread(p.file.string(), cv::IMREAD_COLOR), p.width});
  return vision::PageDatabase::load(pages, vision::featureCacheFiles(*content, vision::bookOfScene(*content, scene)));
}

// Loading sits inside the try, so its exceptions become kBadInput; one thrown by the run itself
// passes to the caller. The status is kOk however well the tracker does, since the figures are
// there to be read and set no pass mark.
int report(const ReportOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  std::vector<vision::SyntheticPage> book, others;
  std::shared_ptr<const vision::PageDatabase> db;
  try {
    const auto content = std::make_shared<const platform::Content>(platform::Content::load(opt.content));
    db = bookPages(content, opt.scene, book);
    // Only the pictures of the second book are kept and its database is dropped. The tracker is
    // given `db` alone, so these are pages it has no features for.
    if (!opt.other.empty()) bookPages(content, opt.other, others);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  // Started after loading, so the printed time covers the tracker run and not the reading of
  // content and pictures.
  const auto start = std::chrono::steady_clock::now();
  const vision::TrackingReport r = vision::runTrackingReport(book, db, others, opt.settings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out << fmt::format("book {} ({} pages), other book {}, seed {}, {}x{} pictures\n", opt.scene, book.size(),
                     opt.other.empty() ? "none" : opt.other, opt.settings.seed, opt.settings.size.width,
                     opt.settings.size.height);
  r.print(out);
  out << fmt::format("{:.1f} s\n", seconds);
  return kOk;
}

}  // namespace

Command addTrackingReportCommand(CLI::App& app) {
  // The parser writes to these fields after this function has returned, and the command reads them
  // later still. The lambda's copy of the pointer keeps them alive for both.
  auto opt = std::make_shared<ReportOptions>();
  // Set before the options are added, because capture_default_str takes the value for the help
  // text at the moment it is called.
  opt->content = defaultContent();
  auto& s = opt->settings;
  CLI::App* c = app.add_subcommand("tracking-report",
                                   "Run the tracker over seeded synthetic pictures and print how well it does");
  c->add_option("--content", opt->content, "Content folder with catalogue.json")->capture_default_str();
  c->add_option("--scene", opt->scene, "The book's scene")->capture_default_str();
  c->add_option("--other", opt->other, "Scene of another book whose pages must not be found (empty: none)")
      ->capture_default_str();
  // The parser turns down values outside a range before report runs. Runs and pictures per run
  // start at 1, while the three counts further down may be 0.
  c->add_option("--shots", s.shots, "Short runs of one page")->check(CLI::Range(1, 1000000))->capture_default_str();
  c->add_option("--frames-per-shot", s.framesPerShot, "Pictures per run")->check(CLI::Range(1, 1000))
      ->capture_default_str();
  c->add_option("--empty", s.emptyFrames, "Pictures with no page")->check(CLI::Range(0, 10000000))
      ->capture_default_str();
  c->add_option("--other-frames", s.otherFrames, "Pictures of the other book")->check(CLI::Range(0, 10000000))
      ->capture_default_str();
  c->add_option("--departures", s.departures, "Pages that leave the picture")->check(CLI::Range(0, 100000))
      ->capture_default_str();
  c->add_option("--seed", s.seed, "Seed of the pictures")->capture_default_str();
  return {c, [opt](std::ostream& out, std::ostream& err) { return report(*opt, out, err); }};
}

}  // namespace arbook
