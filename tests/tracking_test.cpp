// The camera page tracker end to end: books run from the synthetic camera
// and from a video of it, the page database's cache, bad input, and the
// pose the tracker measures against the synthetic camera's truth.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>

#include "apps/arbook/cli.hpp"
#include "platform/backends/vision/camera_tracker.hpp"
#include "platform/backends/vision/descriptor_tree.hpp"
#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/backends/vision/motion_file.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/backends/vision/tracking_report.hpp"
#include "platform/backends/vision/y4m_writer.hpp"
#include "platform/components/engine_classes.hpp"
#include "page_book_fixture.hpp"
#include "test_support.hpp"

namespace vision = platform::vision;
namespace fs = std::filesystem;

namespace {

using enginetest::CliRun;
using enginetest::runArbook;

// "found bat", "lost bat", ... from a trace file.
std::vector<std::string> pageEvents(const fs::path& trace) {
  std::vector<std::string> events;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j["type"] == "page") events.push_back(j["event"].get<std::string>() + " " + j["page"].get<std::string>());
  }
  return events;
}

// A small book: scene "Book" with three pages of generated art.
class SmallBook : public ::testing::Test {
 protected:
  void SetUp() override { enginetest::writePageBook(dir, pages(), "test"); }
  void write(const std::string& relative, const cv::Mat& image) {
    fs::create_directories((dir.path() / relative).parent_path());
    ASSERT_TRUE(cv::imwrite((dir.path() / relative).string(), image));
  }
  std::vector<std::string> pages() const { return {"owl", "fox", "hen"}; }
  std::vector<vision::PageImage> images() const {
    std::vector<vision::PageImage> out;
    for (const auto& p : pages()) out.push_back({p, dir.path() / "pages/Book" / (p + ".png"), 0.2});
    return out;
  }
  // The pages' pictures as the synthetic camera draws them.
  std::vector<vision::SyntheticPage> art() const {
    std::vector<vision::SyntheticPage> out;
    for (const auto& p : images()) out.push_back({p.name, cv::imread(p.file.string()), 0.2});
    return out;
  }
  enginetest::ScratchFolder dir;
};

const char* kMotion =
    "# two pages, a gap between\n"
    "show owl 14 coverage=0.3..0.4 tilt=0..20 turn=-5..5 noise=2\n"
    "empty 12\n"
    "show hen 14 coverage=0.2 tilt=30 direction=90 x=-0.3..0.3\n"
    "empty 12\n";

}  // namespace

TEST_F(SmallBook, SyntheticCameraRunsTheBookAsAScriptWould) {
  const auto motion = dir.write("tour.motion", kMotion);
  const fs::path trace = dir.path() / "trace.jsonl";
  const CliRun r = runArbook({"run", "--content", dir.path().string(), "--synthetic", motion.string(), "--trace",
                        trace.string(), "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pageEvents(trace), (std::vector<std::string>{"found owl", "lost owl", "found hen", "lost hen"}));
  // The run ends once the synthetic camera's last picture (the 52nd) is
  // looked at: its results apply in the frame after it.
  EXPECT_NE(r.out.find("done: 53 frames"), std::string::npos) << r.out;
}

// Detection on a worker: with next-frame the same events come exactly one
// frame later than in the frame; in the background (the frames never wait)
// the same events come, in the same order, at some later frame.
TEST_F(SmallBook, DetectionOnAWorkerGivesTheSameEventsLater) {
  const auto motion = dir.write("tour.motion", kMotion);
  const auto events = [&](const std::string& mode) {
    const fs::path trace = dir.path() / ("trace-" + mode + ".jsonl");
    const CliRun r = runArbook({"run", "--content", dir.path().string(), "--synthetic", motion.string(), "--trace",
                                trace.string(), "--quiet", "--detection", mode});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<long, std::string>> out;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      const auto j = nlohmann::json::parse(line);
      if (j["type"] == "page")
        out.emplace_back(j["frame"].get<long>(), j["event"].get<std::string>() + " " + j["page"].get<std::string>());
    }
    return out;
  };
  const auto inFrame = events("in-frame"), nextFrame = events("next-frame"), background = events("background");
  ASSERT_EQ(inFrame.size(), 4u);
  ASSERT_EQ(nextFrame.size(), inFrame.size());
  for (std::size_t i = 0; i < inFrame.size(); ++i) {
    EXPECT_EQ(nextFrame[i].second, inFrame[i].second);
    EXPECT_EQ(nextFrame[i].first, inFrame[i].first + 1) << inFrame[i].second;
  }
  // Headless frames take no time, so the background worker sees few of the
  // pictures, and on a busy machine so few that a page it sees twice may
  // have moved too far to follow, and is lost and found again. Whatever it
  // reports keeps the book's order: each page found before it is lost, its
  // events alternating, and the owl found first. (A page is lost after
  // pictures looked at, so one may still be shown when the run ends.)
  std::vector<std::string> order;
  for (const auto& [frame, event] : background) order.push_back(event);
  std::map<std::string, bool> shown;
  bool henSeen = false;
  for (const auto& [frame, event] : background) {
    const bool found = event.starts_with("found ");
    const std::string page = event.substr(event.find(' ') + 1);
    EXPECT_NE(shown[page], found) << "frame " << frame << ": " << ::testing::PrintToString(order);
    shown[page] = found;
    if (page == "hen") henSeen = true;
    EXPECT_FALSE(page == "owl" && found && henSeen) << ::testing::PrintToString(order);
  }
}

TEST_F(SmallBook, VideoOfTheSyntheticCameraRunsTheBook) {
  std::uint64_t seed = 1;
  const auto motion = dir.write("tour.motion", kMotion);
  vision::SyntheticCamera camera(art(), vision::Intrinsics::fromFieldOfView({640, 480}, 60),
                                 vision::loadMotionFile(motion, pages(), seed));
  const fs::path video = dir.path() / "tour.avi";
  cv::VideoWriter writer(video.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {640, 480});
  ASSERT_TRUE(writer.isOpened());
  vision::CameraFrame frame;
  int frames = 0;
  for (; camera.read(frame); ++frames) writer.write(frame.image);
  writer.release();

  const fs::path trace = dir.path() / "trace.jsonl";
  const CliRun r = runArbook({"run", "--content", dir.path().string(), "--video", video.string(), "--trace",
                        trace.string(), "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pageEvents(trace), (std::vector<std::string>{"found owl", "lost owl", "found hen", "lost hen"}));
  EXPECT_NE(r.out.find(fmt::format("done: {} frames", frames + 1)), std::string::npos) << r.out;
}

// The synthetic camera's pictures written as a .y4m clip (what a browser's
// fake camera plays) and played back as a video find the same pages; the
// clip's first frame holds the picture, within the rounding of 4:2:0.
TEST_F(SmallBook, Y4mClipOfTheSyntheticCameraPlaysBackTheSameTour) {
  const auto motion = dir.write("tour.motion", kMotion);
  const fs::path clip = dir.path() / "tour.y4m";
  const fs::path written = dir.path() / "written.jsonl", played = dir.path() / "played.jsonl";
  const CliRun w = runArbook({"run", "--content", dir.path().string(), "--synthetic", motion.string(), "--write-y4m",
                              clip.string(), "--trace", written.string(), "--quiet"});
  ASSERT_EQ(w.status, 0) << w.err;
  const CliRun r = runArbook({"run", "--content", dir.path().string(), "--video", clip.string(), "--trace",
                              played.string(), "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> tour{"found owl", "lost owl", "found hen", "lost hen"};
  EXPECT_EQ(pageEvents(written), tour);
  EXPECT_EQ(pageEvents(played), tour);

  std::ifstream in(clip, std::ios::binary);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "YUV4MPEG2 W640 H480 F30:1 Ip A1:1 C420jpeg");
  cv::VideoCapture video(clip.string());
  cv::Mat first;
  ASSERT_TRUE(video.read(first));
  std::uint64_t seed = 1;
  vision::SyntheticCamera camera(art(), vision::Intrinsics::fromFieldOfView({640, 480}, 60),
                                 vision::loadMotionFile(motion, pages(), seed));
  vision::CameraFrame frame;
  ASSERT_TRUE(camera.read(frame));
  cv::Mat greyClip, greyTruth;
  cv::cvtColor(first, greyClip, cv::COLOR_BGR2GRAY);
  cv::cvtColor(frame.image, greyTruth, cv::COLOR_BGR2GRAY);
  EXPECT_LT(cv::norm(greyClip, greyTruth, cv::NORM_L1) / double(greyTruth.total()), 3.0);
}

TEST(Y4mWriter, RefusesOddSizesAndPicturesOfAnotherSize) {
  enginetest::ScratchFolder dir;
  EXPECT_THROW(vision::Y4mWriter(dir.path() / "odd.y4m", {641, 480}, 30), std::runtime_error);
  EXPECT_THROW(vision::Y4mWriter(dir.path() / "no" / "folder.y4m", {640, 480}, 30), std::runtime_error);
  vision::Y4mWriter writer(dir.path() / "clip.y4m", {64, 48}, 30);
  EXPECT_THROW(writer.write(cv::Mat(48, 66, CV_8UC3)), std::runtime_error);
  writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(10, 200, 30)));
  EXPECT_EQ(writer.frames(), 1);
  EXPECT_EQ(fs::file_size(dir.path() / "clip.y4m"),
            std::string("YUV4MPEG2 W64 H48 F30:1 Ip A1:1 C420jpeg\nFRAME\n").size() + 64 * 48 * 3 / 2);
}

// Its own suite: opening a camera that is not there makes OpenCV load and
// unload its capture plugins, which the sanitizer run checks without leak
// detection (scripts/test.sh).
class SmallBookBadInput : public SmallBook {};

TEST_F(SmallBookBadInput, IsOneLineNamingTheFileAndExitsTwo) {
  const fs::path badCalibration = dir.write("lens.yml", "%YAML:1.0\ncamera_matrix: 3\n");
  const fs::path badMotion = dir.write("bad.motion", "show owl 10\nshow owl ten\n");
  const fs::path noPage = dir.write("none.motion", "show wolf 10\n");
  struct Case {
    std::string what;
    std::function<void()> damage;
    std::vector<std::string> args;
    std::string names;
  };
  const std::string content = dir.path().string();
  const std::string owl = (dir.path() / "pages/Book/owl.png").string();
  const std::vector<Case> cases{
      {"missing video", [] {}, {"--video", content + "/none.avi"}, content + "/none.avi"},
      {"not a video", [] {}, {"--video", badMotion.string()}, badMotion.string()},
      {"bad calibration", [] {}, {"--synthetic", "--calibration", badCalibration.string()}, badCalibration.string()},
      {"bad motion line", [] {}, {"--synthetic", badMotion.string()}, badMotion.string() + ":2:"},
      {"unknown page in motion", [] {}, {"--synthetic", noPage.string()}, "'wolf'"},
      {"empty image folder", [] {}, {"--images", content + "/scenes"}, content + "/scenes"},
      {"unreadable page image", [&] { dir.write("pages/Book/owl.png", "not a picture"); }, {"--synthetic"}, owl},
      {"page without features", [&] { write("pages/Book/owl.png", cv::Mat(300, 200, CV_8UC3, cv::Scalar::all(128))); },
       {"--synthetic"}, owl},
      {"missing page image", [&] { fs::remove(owl); }, {"--synthetic"}, owl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    std::vector<std::string> args{"run", "--content", content, "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun r = runArbook(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(SmallBook, TheFeatureCacheIsRebuiltWhenStaleOrDamaged) {
  const platform::Content content = platform::Content::load(dir.path());
  const auto caches = vision::featureCacheFiles(content, "Book");
  EXPECT_EQ(vision::PageDatabase::load(images(), caches)->origin(), "built");
  const auto fromCache = vision::PageDatabase::load(images(), caches);
  EXPECT_EQ(fromCache->origin(), "cache");
  EXPECT_EQ(fromCache->pages()[1].descriptors.rows, vision::PageDatabase::load(images())->pages()[1].descriptors.rows);

  // A page image changed: only that page is computed again.
  write("pages/Book/fox.png", vision::drawPageArt("test/other fox", "fox"));
  EXPECT_EQ(vision::PageDatabase::load(images(), caches)->origin(), "cache, 1 rebuilt");
  // One byte of the cache flipped, or the file cut short: rebuilt, not trusted.
  std::string bytes;
  {
    std::ifstream in(caches.front(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), [&] {
         std::string b = bytes;
         b[b.size() / 3] ^= 0x10;
         return b;
       }()}) {
    std::ofstream(caches.front(), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(vision::PageDatabase::load(images(), caches)->origin(), "built");
  }
}

TEST_F(SmallBook, ACacheThatCannotBeWrittenBesideThePagesGoesToTheCacheFolder) {
  const platform::Content content = platform::Content::load(dir.path());
  auto caches = vision::featureCacheFiles(content, "Book");
  ASSERT_EQ(caches.size(), 2u);
  caches.back() = dir.path() / "user-cache" / caches.back().filename();
  // A folder where the cache file would go: nothing can be written there, even as root.
  fs::create_directories(caches.front());
  EXPECT_EQ(vision::PageDatabase::load(images(), caches)->origin(), "built");
  EXPECT_TRUE(fs::is_regular_file(caches.back()));
  EXPECT_EQ(vision::PageDatabase::load(images(), caches)->origin(), "cache");
}

TEST_F(SmallBook, PagesNeverComeFromOutsideTheContentFolder) {
  const platform::Content content = platform::Content::load(dir.path());
  EXPECT_THROW(vision::pageImageFile(content, "Book", "../../etc/passwd"), std::runtime_error);
  EXPECT_THROW(vision::pageImageFile(content, "..", "owl"), std::runtime_error);
  enginetest::ScratchFolder outside;
  cv::imwrite((outside.path() / "far.png").string(), vision::drawPageArt("far", "far"));
  fs::create_symlink(outside.path() / "far.png", dir.path() / "pages/Book/far.png");
  EXPECT_THROW(vision::pageImageFile(content, "Book", "far"), std::runtime_error);
  EXPECT_EQ(vision::pageImageFile(content, "Book", "owl"), dir.path() / "pages/Book/owl.png");
}

// The measured pose against the synthetic camera's truth, and in the engine's axes.
TEST_F(SmallBook, MeasuredPoseMatchesTheTruth) {
  const auto db = vision::PageDatabase::load(images());
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  vision::SyntheticCamera camera(art(), k, {});
  struct Case {
    double coverage, tilt, direction, turn, x, y;
  };
  // Upside down and steeply tilted too.
  for (const Case& c : {Case{0.5, 0, 0, 0, 0, 0}, Case{0.3, 40, 30, 25, 0.4, -0.3}, Case{0.15, 20, 100, -60, -0.5, 0.5},
                        Case{0.3, 30, 200, 180, 0.2, 0.2}, Case{0.4, 52, 0, 100, 0, 0}}) {
    SCOPED_TRACE(fmt::format("coverage {} tilt {} turn {}", c.coverage, c.tilt, c.turn));
    vision::Placement p;
    p.coverage = c.coverage;
    p.tilt = c.tilt;
    p.tiltDirection = c.direction;
    p.turn = c.turn;
    p.x = c.x;
    p.y = c.y;
    vision::CameraFrame frame;
    camera.render({1}, {p}, 0, frame);
    vision::PageFinder finder(db, k);
    finder.process(frame.image);
    ASSERT_EQ(finder.tracks().size(), 1u);
    const auto& t = finder.tracks()[0];
    EXPECT_EQ(t.page, 1);
    for (int i = 0; i < 4; ++i) EXPECT_LT(cv::norm(t.corners[i] - frame.truth[0].corners[i]), 0.4) << i;
    const cv::Matx33d gap = t.rotation.t() * frame.truth[0].rotation;
    EXPECT_LT(std::acos(std::clamp((cv::trace(gap) - 1) / 2, -1.0, 1.0)) * 180 / CV_PI, 2.0);
    EXPECT_LT(cv::norm(t.translation - frame.truth[0].translation), 0.02 * frame.truth[0].translation[2]);

    // Engine axes: y up, the page's face (+y) towards the camera, its top (+z) up the picture.
    platform::Vec3 position;
    platform::Quat rotation;
    vision::toEnginePose(t.rotation, t.translation, position, rotation);
    EXPECT_NEAR(position.y, -t.translation[1], 1e-6);
    EXPECT_NEAR(position.z, t.translation[2], 1e-6);
    const platform::Vec3 face = rotation * platform::Vec3(0, 1, 0);
    const cv::Vec3d normal = t.rotation * cv::Vec3d(0, 0, -1);  // out of the page, OpenCV axes
    EXPECT_NEAR(face.x, normal[0], 1e-4);
    EXPECT_NEAR(face.y, -normal[1], 1e-4);
    EXPECT_LT(face.z, 0.0f);  // towards the camera at the origin
  }
}

// Pictures of one page, then of an empty desk: the page is found in its
// first picture only (searches look for the pages not followed), and lost in
// exactly the picture that makes `lostAfter` failures in a row.
TEST_F(SmallBook, APageIsFoundOnceFollowedAndLostAfterItsLastFailures) {
  const auto db = vision::PageDatabase::load(images());
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  vision::SyntheticCamera camera(art(), k, {});
  vision::TrackerSettings settings;
  settings.lostAfter = 3;
  settings.searchEvery = 1;  // a search in every picture
  vision::PageFinder finder(db, k, settings);
  vision::CameraFrame frame;
  std::uint64_t picture = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(fmt::format("picture {} of the page", i));
    camera.render({1}, {vision::Placement{}}, picture++, frame);
    finder.process(frame.image);
    ASSERT_EQ(finder.tracks().size(), 1u);
    EXPECT_EQ(finder.tracks()[0].page, 1);
    EXPECT_EQ(finder.tracks()[0].foundNow, i == 0);
    EXPECT_TRUE(finder.lost().empty());
  }
  for (int i = 1; i <= settings.lostAfter; ++i) {
    SCOPED_TRACE(fmt::format("picture {} without it", i));
    camera.render({}, {}, picture++, frame);
    finder.process(frame.image);
    EXPECT_EQ(finder.tracks().size(), i < settings.lostAfter ? 1u : 0u);
    EXPECT_EQ(finder.lost(), i < settings.lostAfter ? std::vector<int>{} : std::vector<int>{1});
  }
}

// A page held still is followed over fewer flow levels; when it then jumps
// it is still where the picture shows it, in that very picture, and never
// lost on the way.
TEST_F(SmallBook, AStillPageThatJumpsIsFollowedToWhereItWent) {
  const auto db = vision::PageDatabase::load(images());
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  vision::SyntheticCamera camera(art(), k, {});
  vision::PageFinder finder(db, k);
  vision::CameraFrame frame;
  vision::Placement p;
  p.coverage = 0.3;
  p.noise = 1;
  std::uint64_t picture = 0;
  for (const double x : {0.0, 0.0, 0.0, 0.0, 0.25, 0.25, -0.2}) {
    SCOPED_TRACE(fmt::format("picture {}, x {}", picture, x));
    p.x = x;
    camera.render({1}, {p}, picture++, frame);
    finder.process(frame.image);
    ASSERT_EQ(finder.tracks().size(), 1u);
    EXPECT_TRUE(finder.lost().empty());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_LT(cv::norm(finder.tracks()[0].corners[i] - frame.truth[0].corners[i]), 1.0);
  }
}

// The pages of the running scene, as the camera tracker loads them: each
// with its anchor's printed width, which sets how far the tracker puts it.
TEST_F(SmallBook, ScenePagesCarryTheirAnchorsPrintedWidth) {
  platform::registerEngineClasses();
  platform::Engine engine;
  engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(dir.path())));
  engine.openScene("Book");
  const auto got = vision::scenePages(engine);
  const auto want = images();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].file, want[i].file);
    EXPECT_FLOAT_EQ(float(got[i].width), 0.2f) << got[i].name;
  }
}

// A short seeded accuracy run over a whole book: fails on a real regression
// (a wrong page, a large face-on page not found, corners far off, a page
// found on an empty desk), never on a speed figure.
TEST(TrackingReport, ShortSeededRunOverTheBundledBook) {
  const auto content = platform::Content::load(ARBOOK_SOURCE_DIR "/content");
  std::vector<vision::PageImage> pages;
  for (const char* name : {"bat", "cat", "camel", "chick", "hippo", "fox", "owl", "zebra"}) {
    const auto file = vision::pageImageFile(content, "Leafwise", name);
    if (fs::exists(file)) pages.push_back({name, file, 0.2});
  }
  ASSERT_GE(pages.size(), 4u);
  const auto db = vision::PageDatabase::load(pages);
  std::vector<vision::SyntheticPage> book, others;
  for (const auto& p : pages) book.push_back({p.name, cv::imread(p.file.string()), 0.2});
  for (const char* name : {"Cherry", "Coconut"})
    others.push_back({name, cv::imread(vision::pageImageFile(content, "Fruits", name).string()), 0.2});
  vision::ReportSettings settings;
  settings.shots = 14;
  settings.framesPerShot = 2;
  settings.emptyFrames = 20;
  settings.otherFrames = 10;
  settings.departures = 2;
  const auto r = vision::runTrackingReport(book, db, others, settings);
  std::ostringstream table;
  r.print(table);
  SCOPED_TRACE(table.str());
  EXPECT_EQ(r.wrongPage, 0);
  EXPECT_EQ(r.foundOnEmpty, 0);
  EXPECT_EQ(r.foundOnOther, 0);
  ASSERT_GT(r.large45.frames, 0);
  EXPECT_GE(r.large45.share(), 0.9);
  EXPECT_LT(r.cornerMedian(), 3.0);
  // A page that slides out can still verify in the picture it leaves in and
  // the next, so the count may run two past the setting, never more.
  for (int lost : r.framesUntilLost) EXPECT_LE(lost, settings.tracker.lostAfter + 2);
}

// The candidate step's tree: looking at every leaf it finds exactly the
// nearest rows a full comparison finds; looking at a few it still finds a
// stored descriptor itself, and a lightly changed copy of it, first.
TEST(DescriptorTree, FindsTheNearestRows) {
  // Descriptors in clumps, as features of pictures are: 150 random ones, each
  // with 20 relatives a few dozen bits away.
  cv::RNG rng(3);
  cv::Mat seeds(150, 32, CV_8U);
  rng.fill(seeds, cv::RNG::UNIFORM, 0, 256);
  cv::Mat rows(3000, 32, CV_8U);
  for (int r = 0; r < rows.rows; ++r) {
    seeds.row(r % seeds.rows).copyTo(rows.row(r));
    for (int flip = 0; flip < 24; ++flip) rows.at<std::uint8_t>(r, rng.uniform(0, 32)) ^= std::uint8_t(1u << rng.uniform(0, 8));
  }
  vision::DescriptorTree tree;
  tree.build(rows);
  std::vector<std::pair<int, int>> scratch;
  const auto bits = [&](const std::uint8_t* p) {
    vision::DescriptorTree::Bits b;
    std::memcpy(b.data(), p, 32);
    return b;
  };
  for (int q = 0; q < 40; ++q) {
    cv::Mat query(1, 32, CV_8U);
    rng.fill(query, cv::RNG::UNIFORM, 0, 256);
    std::vector<int> all;
    for (int r = 0; r < rows.rows; ++r) all.push_back(vision::DescriptorTree::distance(bits(query.ptr()), bits(rows.ptr(r))));
    std::vector<int> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    const auto n = tree.nearest(query.ptr(), 4, rows.rows, scratch);
    for (int i = 0; i < 4; ++i) {
      ASSERT_GE(n.rows[std::size_t(i)], 0);
      EXPECT_EQ(n.distances[std::size_t(i)], sorted[std::size_t(i)]) << "query " << q << ", place " << i;
      EXPECT_EQ(all[std::size_t(n.rows[std::size_t(i)])], n.distances[std::size_t(i)]);
    }
  }
  for (int r = 0; r < rows.rows; r += 97) {
    cv::Mat copy = rows.row(r).clone();
    copy.at<std::uint8_t>(0, 5) ^= 0x11;  // two bits off
    const auto same = tree.nearest(rows.ptr(r), 2, 96, scratch);
    const auto near = tree.nearest(copy.ptr(), 2, 96, scratch);
    EXPECT_EQ(same.rows[0], r);
    EXPECT_EQ(same.distances[0], 0);
    EXPECT_EQ(near.rows[0], r);
    EXPECT_EQ(near.distances[0], 2);
  }
}
