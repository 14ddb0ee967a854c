// arbook tracking-report: the tracker against the synthetic camera's truth.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <opencv2/imgcodecs.hpp>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/commands.hpp"
#include "platform/backends/vision/camera_tracker.hpp"
#include "platform/backends/vision/page_score.hpp"
#include "platform/backends/vision/picture_file.hpp"
#include "platform/backends/vision/tracking_report.hpp"
#include "platform/core/content.hpp"
#include "platform/core/progress_line.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook {

namespace {

namespace vision = platform::vision;

// Measures how well the page tracker finds a book's pages, the book being a scene's anchors or a
// set of photographs. report() loads the feature database, the page pictures and the backgrounds,
// then takes one of three routes: measuring on a folder of own pictures, writing such a folder
// with its truth file, or running the synthetic camera at one or both levels. The loading helpers
// throw on bad input, and the functions that call them turn that into one error line and
// kBadInput. Each route changes its own copy of the settings.
struct ReportOptions {
  std::string content;
  std::string scene = "Leafwise";
  std::string other = "Fruits";
  // Tells a book asked for from the default one: a default scene missing from the content is
  // dropped quietly, a missing scene that was named is an error.
  bool otherGiven = false;
  std::vector<std::string> photos, backgrounds;
  std::string level = "both";
  bool noBaseline = false;
  bool perPage = false;
  std::string ownPictures, truth;  // a folder of one's own pictures and its truth file
  std::string writeTruth;          // a folder to make: pictures of the camera and their truth file
  int truthCount = 8;
  // 0 means not given; the option itself accepts 1 and up.
  int pictures = 0;                // shorthand: this many pictures of a page and as many with none
  vision::ReportSettings settings;
};

// Lower case, because pictureFiles lowers a file's extension before it compares: Leaf.JPG matches
// .jpg.
const char* const kPictureExtensions[] = {".png", ".jpg", ".jpeg"};

// The pictures named: files as they are, folders by their .png, .jpg and
// .jpeg files in name order.
std::vector<std::filesystem::path> pictureFiles(const std::vector<std::string>& names) {
  // The names keep the order they were given in; only the files inside one folder are sorted. A
  // picture named twice is kept twice.
  std::vector<std::filesystem::path> out;
  for (const auto& name : names) {
    const std::filesystem::path path(name);
    // With an error code these tests answer false instead of throwing, so a path that cannot be
    // examined ends in the last branch, with the message given there.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      std::vector<std::filesystem::path> inside;
      for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
        std::string ext = e.path().extension().string();
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // letters, hence the unsigned char.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e.is_regular_file(ec) &&
            std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), ext) != std::end(kPictureExtensions))
          inside.push_back(e.path());
      }
      // A folder is listed in no particular order; sorting gives the same page order on every run.
      std::sort(inside.begin(), inside.end());
      if (inside.empty()) throw std::runtime_error(name + ": no .png, .jpg or .jpeg pictures in the folder");
      out.insert(out.end(), inside.begin(), inside.end());
    } else if (std::filesystem::is_regular_file(path, ec)) {
      // A file named directly is taken whatever its extension; readPicture decides whether it can
      // be used.
      out.push_back(path);
    } else {
      throw std::runtime_error(name + ": no such picture or folder");
    }
  }
  return out;
}

cv::Mat readPicture(const std::filesystem::path& file) {
  // imread reports failure by an empty picture, not by an exception, so the test below is what
  // stops an unreadable file.
  cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
  if (picture.empty()) throw std::runtime_error(file.string() + ": not a picture OpenCV can read");
  return picture;
}

// Photographs used as a book's pages, each 0.2 wide, named by their file.
// A picture with too few features is kept, with a warning on `err`.
std::shared_ptr<const vision::PageDatabase> photoPages(const std::vector<std::string>& names,
                                                       std::vector<vision::SyntheticPage>& art, std::ostream& err) {
  // `art` and `pages` are filled side by side with the same name and width: `art` holds the pixels
  // the synthetic camera draws, `pages` the files the features are taken from.
  std::vector<vision::PageImage> pages;
  for (const auto& file : pictureFiles(names)) {
    art.push_back({file.stem().string(), readPicture(file), 0.2});
    pages.push_back({file.stem().string(), file, 0.2});
  }
  std::vector<std::string> warnings;
  // The second argument is where bookPages passes its feature cache files; photographs are loaded
  // without them.
  auto db = vision::PageDatabase::load(pages, {}, &warnings);
  for (const auto& w : warnings) err << "warning: " << w << '\n';
  return db;
}

// The pages of a scene's book: features and pictures.
std::shared_ptr<const vision::PageDatabase> bookPages(const std::shared_ptr<const platform::Content>& content,
                                                      const std::string& scene,
                                                      std::vector<vision::SyntheticPage>& art) {
  if (!content->hasScene(scene))
    throw std::runtime_error((content->folder() / "catalogue.json").string() + ": no scene named '" + scene + "'");
  // A temporary engine, needed only to open the scene and ask which pages its anchors name. Its
  // console is off so that log lines do not mix with the report. The component classes have to be
  // registered by now, which report() does first.
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(content);
  engine.openScene(scene);
  const auto pages = vision::scenePages(engine);
  if (pages.empty()) throw std::runtime_error("scene '" + scene + "' has no page anchors");
  for (const auto& p : pages) art.push_back({p.name, cv::imread(p.file.string(), cv::IMREAD_COLOR), p.width});
  return vision::PageDatabase::load(pages, vision::featureCacheFiles(*content, vision::bookOfScene(*content, scene)));
}

// A progress line on a terminal, made at the first report.
std::function<void(int, int)> progressTo(std::optional<platform::ProgressLine>& progress, std::string what) {
  // `progress` is held by reference, so the caller's variable must exist for as long as the
  // callback is called. The text is moved in, since the line is made only at the first call.
  return [&progress, what = std::move(what)](int done, int total) {
    if (!progress) progress.emplace(what, static_cast<std::size_t>(total));
    // Keeps the line from passing its total if more steps are reported than were announced.
    progress->update(static_cast<std::size_t>(std::min(done, total)));
  };
}

// The tracker and the textbook pipeline over a folder of one's own pictures.
int ownReport(const ReportOptions& opt, std::shared_ptr<const vision::PageDatabase> db, const std::string& bookName,
              std::ostream& out, std::ostream& err) {
  const std::filesystem::path folder(opt.ownPictures);
  const std::filesystem::path truthFile = opt.truth.empty() ? folder / "truth.csv" : std::filesystem::path(opt.truth);
  std::optional<platform::ProgressLine> progress;
  vision::ReportSettings settings = opt.settings;
  settings.baseline = !opt.noBaseline;
  settings.progress = progressTo(progress, "own pictures");
  // Declared outside the try block, like `truth`, because the summary after it still needs them.
  std::vector<vision::TrackingReport> reports;
  std::vector<vision::TruthPicture> truth;
  try {
    truth = vision::loadTruthFile(truthFile);
    // A truth file that lists nothing is an error here, not a report over zero pictures.
    if (truth.empty()) throw std::runtime_error(truthFile.string() + ": no pictures in the truth file");
    reports = vision::runTruthReports(folder, truth, truthFile.string(), db, settings);
  } catch (const std::exception& e) {
    // Ends the progress line before the error is written, so that the two do not share a line.
    progress.reset();
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  progress.reset();
  // Counts the pictures whose truth lists at least one page; the rest are the ones without. Of 20
  // pictures with 14 counted, the line below says 14 with a page, 6 without.
  const auto withPage = std::count_if(truth.begin(), truth.end(), [](const auto& p) { return !p.pages.empty(); });
  out << fmt::format("own pictures: {} in {} ({} with a page, {} without), book {} ({} pages), {:g} degrees "
                     "vertical field of view\n",
                     truth.size(), folder.string(), withPage, truth.size() - std::size_t(withPage), bookName,
                     db->pages().size(), settings.fieldOfView);
  vision::printTruthReports(out, reports);
  // The status says that the measurement ran, not that the tracker did well: poor results give kOk
  // too.
  return kOk;
}

// Pictures of the camera and their truth file, as a folder of one's own
// would hold them. The folder is made whole beside and renamed into place.
int writeTruthFolder(const ReportOptions& opt, const std::vector<vision::SyntheticPage>& book,
                     const std::vector<cv::Mat>& backgrounds, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  const fs::path folder(opt.writeTruth);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link that points nowhere also counts as already
  // there.
  if (fs::exists(fs::symlink_status(folder, ec))) {
    err << "error: " << folder.string() << ": already there; name a new folder\n";
    return kBadInput;
  }
  fs::path partial = folder;
  // += adds to the name without a separator: pictures becomes pictures.partial, a neighbour in the
  // same parent folder, so the rename at the end stays on one file system.
  partial += ".partial";
  std::optional<platform::ProgressLine> progress;
  vision::ReportSettings settings = opt.settings;
  // Only one camera can fill the folder, so "both" means the hard one here.
  settings.hard = opt.level != "easy";
  settings.progress = progressTo(progress, "pictures");
  try {
    // A folder of that name that is already there is not ours to empty.
    if (!fs::create_directory(partial, ec) || ec) {
      // create_directory gives false with no error code when the folder exists, and sets the code
      // on a real failure; the message tells the two apart.
      err << "error: " << partial.string() << ": cannot make the folder"
          << (ec ? ": " + ec.message() : std::string(": already there")) << '\n';
      // Returns directly instead of throwing, because the catch below would delete a folder this
      // run did not make.
      return kBadInput;
    }
    const auto truth = vision::renderTruthPictures(book, settings, backgrounds, opt.truthCount,
                                                   [&](const std::string& name, const cv::Mat& picture) {
                                                     // Each picture goes to disk as it is handed over, so
                                                     // none are collected here. imwrite can report
                                                     // failure by returning false, which becomes an
                                                     // exception so that the partial folder is cleared
                                                     // away.
                                                     const fs::path file = partial / name;
                                                     if (!cv::imwrite(file.string(), picture, {cv::IMWRITE_JPEG_QUALITY, 90}))
                                                       throw std::runtime_error(file.string() + ": cannot be written");
                                                   });
    const fs::path truthFile = partial / "truth.csv";
    {
      std::ofstream f(truthFile, std::ios::binary);
      f << vision::formatTruth(truth);
      // Closed before the test, since buffered text may fail to reach the disk only at this point;
      // testing earlier could miss a full disk.
      f.close();
      if (!f) throw std::runtime_error(truthFile.string() + ": cannot be written");
    }
    // The last step that can spoil the result: the folder gets its real name only once all the
    // pictures and the truth file are written.
    fs::rename(partial, folder);
    progress.reset();
    out << fmt::format("wrote {} pictures of the {} camera and truth.csv to {}\n", truth.size(),
                       settings.hard ? "hard" : "easy", folder.string());
  } catch (const std::exception& e) {
    progress.reset();
    // Only a folder made by this run gets here. The error code keeps a failed cleanup from
    // throwing, so the first error is the one reported.
    fs::remove_all(partial, ec);
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  return kOk;
}

int report(const ReportOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  std::vector<vision::SyntheticPage> book, others;
  std::shared_ptr<const vision::PageDatabase> db;
  std::vector<cv::Mat> backgrounds;
  std::string other;
  try {
    const auto content = std::make_shared<const platform::Content>(platform::Content::load(opt.content));
    // Either way `book` receives the page pictures and `db` their features.
    if (opt.photos.empty()) db = bookPages(content, opt.scene, book);
    else db = photoPages(opt.photos, book, err);
    // The default other book is only used where the content has it.
    other = opt.other;
    if (!opt.otherGiven && !content->hasScene(other)) other.clear();
    // Only the pictures added to `others` matter, so the returned database is dropped. The other
    // two routes do not use them, and skipping the load also means that they do not complain about
    // a missing other scene.
    if (!other.empty() && opt.ownPictures.empty() && opt.writeTruth.empty()) bookPages(content, other, others);
    for (const auto& file : pictureFiles(opt.backgrounds)) backgrounds.push_back(readPicture(file));
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  const std::string bookName = opt.photos.empty() ? opt.scene : "of photographs";
  // Both special routes return here, before the loop over the camera levels; --level still chooses
  // the camera for --write-truth.
  if (!opt.ownPictures.empty()) return ownReport(opt, db, bookName, out, err);
  if (!opt.writeTruth.empty()) return writeTruthFolder(opt, book, backgrounds, out, err);
  for (const bool hard : {false, true}) {
    // With "easy" the second round is skipped, with "hard" the first; "both" runs easy, then hard.
    if ((hard && opt.level == "easy") || (!hard && opt.level == "hard")) continue;
    // A fresh copy for each level, so that nothing set for the easy round carries over to the hard
    // one.
    vision::ReportSettings settings = opt.settings;
    settings.hard = hard;
    settings.baseline = !opt.noBaseline;
    const char* level = hard ? "hard" : "easy";
    // On a terminal, one line that rewrites itself; nothing elsewhere.
    std::optional<platform::ProgressLine> progress;
    settings.progress = progressTo(progress, fmt::format("{} camera pictures", level));
    const auto start = std::chrono::steady_clock::now();
    const auto reports = vision::runTrackingReports(book, db, others, settings, backgrounds);
    progress.reset();
    // Taken before anything is printed, so the time covers the tracking runs but not the page
    // scores worked out for --per-page.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The easy camera's line says 0 backgrounds even when some were given, because they belong to
    // the hard camera.
    out << fmt::format("{} camera: book {} ({} pages), other book {}, {} backgrounds, seed {}, {}x{} pictures\n",
                       hard ? "hard" : "easy", bookName, book.size(), other.empty() ? "none" : other,
                       hard ? backgrounds.size() : 0, settings.seed, settings.size.width, settings.size.height);
    vision::printReports(out, reports);
    if (opt.perPage) {
      std::vector<int> scores;
      vision::ScoreSettings scoring;
      // The scores use the same backgrounds as the reports they are printed beside.
      scoring.backgrounds = backgrounds;
      for (const auto& sc : vision::scorePages(db, book, scoring)) scores.push_back(sc.score);
      vision::printPageRecall(out, reports, scores);
    }
    out << fmt::format("{:.1f} s\n\n", seconds);
  }
  return kOk;
}

}  // namespace

Command addTrackingReportCommand(CLI::App& app) {
  auto opt = std::make_shared<ReportOptions>();
  opt->content = defaultContent();
  // Refers into the shared options, so the numeric options below write straight into the settings
  // that report() copies.
  auto& s = opt->settings;
  CLI::App* c = app.add_subcommand("tracking-report",
                                   "Run the tracker over seeded synthetic pictures and print how well it does");
  c->add_option("--content", opt->content, "Content folder with catalogue.json")->capture_default_str();
  c->add_option("--scene", opt->scene, "The book's scene")->capture_default_str();
  // The callback runs only for a value from the command line, so writing --other Fruits counts as
  // given although it equals the default.
  c->add_option("--other", opt->other,
                "Scene of another book whose pages must not be found (empty: none; the default only where the "
                "content has it)")
      ->capture_default_str()
      ->each([opt](const std::string&) { opt->otherGiven = true; });
  c->add_option("--photos", opt->photos,
                "Pictures (files or folders of .png, .jpg, .jpeg) used as the book's pages instead of --scene's")
      ->expected(1, -1);
  c->add_option("--backgrounds", opt->backgrounds,
                "Pictures (files or folders) behind the pages of the hard camera (default: the drawn desk)")
      ->expected(1, -1);
  c->add_option("--level", opt->level, "Which camera: easy, hard or both")
      ->check(CLI::IsMember({"easy", "hard", "both"}))
      ->capture_default_str();
  c->add_flag("--no-baseline", opt->noBaseline, "Leave out the textbook pipeline's column");
  c->add_flag("--per-page", opt->perPage,
              "Also each page's share found at 25 % or more up to 45 degrees, beside its pages score");
  c->add_option("--shots", s.shots, "Short runs of one page")->check(CLI::Range(1, 1000000))->capture_default_str();
  c->add_option("--frames-per-shot", s.framesPerShot, "Pictures per run")->check(CLI::Range(1, 1000))
      ->capture_default_str();
  c->add_option("--empty", s.emptyFrames, "Pictures with no page")->check(CLI::Range(0, 10000000))
      ->capture_default_str();
  c->add_option("--other-frames", s.otherFrames, "Pictures of the other book")->check(CLI::Range(0, 10000000))
      ->capture_default_str();
  c->add_option("--departures", s.departures, "Pages that leave the picture")->check(CLI::Range(0, 100000))
      ->capture_default_str();
  // No default is shown, because the unset value 0 lies outside the accepted range and means that
  // --shots and --empty apply.
  c->add_option("--pictures", opt->pictures,
                 "This many pictures of the book's pages (in runs of --frames-per-shot) and as many with no page, "
                 "in place of --shots and --empty")
      ->check(CLI::Range(1, 10000000));
  c->add_option("--own-pictures", opt->ownPictures,
                "A folder of one's own pictures with a truth file: measure on them instead of the synthetic camera");
  c->add_option("--truth", opt->truth, "The truth file of --own-pictures (default: truth.csv in that folder)");
  c->add_option("--write-truth", opt->writeTruth,
                "Make this new folder: --truth-pictures pictures of the camera (--level; hard for both) with their "
                "truth.csv, as --own-pictures reads them");
  c->add_option("--truth-pictures", opt->truthCount, "Pictures --write-truth makes")
      ->check(CLI::Range(1, 10000))
      ->capture_default_str();
  c->add_option("--fov", s.fieldOfView, "Vertical field of view of --own-pictures' camera, degrees")
      ->check(CLI::Range(10.0, 150.0))
      ->capture_default_str();
  c->add_option("--seed", s.seed, "Seed of the pictures")->capture_default_str();
  c->add_option("--features", s.tracker.frameFeatures, "The tracker's ORB features per 640x480 picture")
      ->check(CLI::Range(100, 20000))
      ->capture_default_str();
  // The checks that involve two options wait until the command runs, when all of them have been
  // parsed.
  return {c, [opt](std::ostream& out, std::ostream& err) {
            if (!opt->ownPictures.empty() && !opt->writeTruth.empty()) {
              err << "error: --own-pictures and --write-truth exclude each other\n";
              // The lambda's return type is deduced, so each return has to have the same type as
              // report()'s int.
              return int(kBadInput);
            }
            if (!opt->truth.empty() && opt->ownPictures.empty()) {
              err << "error: --truth needs --own-pictures\n";
              return int(kBadInput);
            }
            if (opt->pictures > 0) {
              // Rounds up to whole runs: 100 pictures at 30 per run give (100 + 29) / 30 = 4 runs,
              // so 120 pictures with a page, while the pictures without one stay at exactly 100.
              // Values given for --shots and --empty are replaced.
              opt->settings.shots = (opt->pictures + opt->settings.framesPerShot - 1) / opt->settings.framesPerShot;
              opt->settings.emptyFrames = opt->pictures;
            }
            return report(*opt, out, err);
          }};
}

}  // namespace arbook
