// The hard synthetic camera (what phones and books add to a page) and the
// textbook pipeline the tracker is measured against.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "apps/arbook/cli.hpp"

#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/backends/vision/textbook_finder.hpp"
#include "platform/backends/vision/tracking_report.hpp"
#include "platform/core/content.hpp"
#include "test_support.hpp"

namespace vision = platform::vision;

namespace {

// `arbook run` on the bundled content with `args`; its exit status and output.
int runBundled(std::vector<std::string> args, std::string& out) {
  args.insert(args.begin(), {"arbook", "run", "--content", ARBOOK_SOURCE_DIR "/content"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  const int status = arbook::runCli(int(argv.size()), argv.data(), o, e);
  out = o.str() + e.str();
  return status;
}

struct ThreePages : ::testing::Test {
  void SetUp() override {
    for (const char* name : {"alpha", "beta", "gamma"}) {
      cv::Mat art = vision::drawPageArt("hard/" + std::string(name), name);
      features.push_back(vision::computePageFeatures(name, art, 0.2));
      pages.push_back({name, art, 0.2});
    }
    db = vision::PageDatabase::fromFeatures(features);
  }
  std::vector<vision::PageFeatures> features;
  std::vector<vision::SyntheticPage> pages;
  std::shared_ptr<vision::PageDatabase> db;
  vision::Intrinsics k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
};

// A bent page is drawn whole, with no seam between its strips, and exactly
// inside the outline its truth gives: a white page over a black picture.
TEST_F(ThreePages, BentPageIsDrawnWholeWithinItsTrueOutline) {
  vision::SyntheticCamera camera({{"white", cv::Mat(400, 300, CV_8UC3, cv::Scalar::all(255)), 0.2}}, k, {});
  camera.setBackgrounds({cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(0))});
  for (const double tilt : {0.0, 35.0}) {
    SCOPED_TRACE(fmt::format("tilt {}", tilt));
    vision::Placement p;
    p.coverage = 0.3;
    p.tilt = tilt;
    p.tiltDirection = 90;
    p.bend = 0.08;
    p.background = 0;
    vision::CameraFrame frame;
    camera.render({0}, {p}, 0, frame);
    const auto& c = frame.truth[0].corners;
    // Face-on, the spine edge stands out towards the camera, so it is drawn longer than the far edge.
    if (tilt == 0) {
      EXPECT_GT(cv::norm(c[3] - c[0]), cv::norm(c[2] - c[1]) + 1.0);
    }
    cv::Mat gray, page, closed;
    cv::cvtColor(frame.image, gray, cv::COLOR_BGR2GRAY);
    cv::threshold(gray, page, 127, 255, cv::THRESH_BINARY);
    // No seam: closing the page's shape adds nothing.
    cv::morphologyEx(page, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    EXPECT_EQ(cv::countNonZero(closed & ~page), 0);
    // The page lies within its true outline grown by 2 px, but for the curl
    // that bulges a little past the straight edges near the spine.
    cv::Mat outer = cv::Mat::zeros(page.size(), CV_8U);
    std::vector<cv::Point> quad;
    for (const auto& q : c) quad.emplace_back(q);
    cv::fillConvexPoly(outer, quad, 255);
    cv::dilate(outer, outer, cv::Mat(), {-1, -1}, 2);
    EXPECT_GT(cv::countNonZero(page), 0.9 * cv::countNonZero(outer));
    EXPECT_LT(cv::countNonZero(page & ~outer), 0.01 * cv::countNonZero(page));
  }
}

// Each thing the hard camera adds, alone on a page filling a third of the
// picture and seen nearly face-on, still leaves it to be found, by the
// tracker within 3 px of its true corners, and by the textbook pipeline.
TEST_F(ThreePages, EachHardEffectAloneLeavesThePageFindable) {
  vision::SyntheticCamera camera(pages, k, {}, 4);
  camera.setBackgrounds({vision::drawPageArt("hard/behind", "behind")});
  struct Case {
    const char* what;
    void (*set)(vision::Placement&);
  };
  const Case cases[] = {
      {"bend", [](vision::Placement& p) { p.bend = 0.05; }},
      {"glare", [](vision::Placement& p) { p.glare = 0.7; }},
      {"motion blur", [](vision::Placement& p) { p.motion = 5, p.motionDirection = 30; }},
      {"defocus", [](vision::Placement& p) { p.defocus = 1.5; }},
      {"white balance", [](vision::Placement& p) { p.warmth = 1; }},
      {"low light", [](vision::Placement& p) { p.light = 0.45, p.shot = 3; }},
      {"jpeg", [](vision::Placement& p) { p.jpeg = 60; }},
      {"a picture behind", [](vision::Placement& p) { p.background = 0; }},
      {"partly out", [](vision::Placement& p) { p.x = 1.25; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vision::Placement p;
    p.coverage = 0.33;
    p.tilt = 10;
    p.turn = 15;
    c.set(p);
    vision::CameraFrame frame;
    camera.render({1}, {p}, 0, frame);
    vision::PageFinder finder(db, k);
    finder.process(frame.image);
    ASSERT_EQ(finder.tracks().size(), 1u);
    EXPECT_EQ(finder.tracks()[0].page, 1);
    // A bent page's spine corners curl off the plane of its flat part, the
    // plane the content stands on: the report scores corners on that plane.
    const auto plane = vision::flatPartCorners(k, pages[1], frame.truth[0]);
    // The curled third pulls the fit a little towards it.
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_LT(cv::norm(finder.tracks()[0].corners[i] - plane[i]), p.bend > 0 ? 3.0 : 1.0) << i;
    if (p.bend > 0) {
      EXPECT_GT(cv::norm(frame.truth[0].corners[0] - plane[0]), 3.0);
    }
    vision::TextbookFinder textbook(db, k);
    textbook.process(frame.image);
    ASSERT_EQ(textbook.tracks().size(), 1u);
    EXPECT_EQ(textbook.tracks()[0].page, 1);
  }
}

// The report runs the tracker and the textbook pipeline over the very same
// pictures, on both levels, and neither finds a page where there is none.
TEST_F(ThreePages, ReportComparesBothOnTheSamePictures) {
  vision::ReportSettings s;
  s.shots = 4;
  s.framesPerShot = 3;
  s.emptyFrames = 6;
  s.otherFrames = 0;
  s.departures = 0;
  s.baseline = true;
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard" : "easy");
    s.hard = hard;
    const auto reports = vision::runTrackingReports(pages, db, {}, s, {vision::drawPageArt("hard/behind", "behind")});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].name, "textbook");
    for (std::size_t i = 0; i < reports[0].byCoverage.size(); ++i)
      EXPECT_EQ(reports[0].byCoverage[i].frames, reports[1].byCoverage[i].frames);
    EXPECT_EQ(reports[0].pageFrames, 12);
    for (const auto& r : reports) {
      EXPECT_EQ(r.foundOnEmpty, 0) << r.name;
      // Each page's share adds up to the whole.
      int frames = 0, found = 0;
      for (const auto& b : r.byPage) frames += b.frames, found += b.found;
      EXPECT_EQ(frames, r.large45.frames) << r.name;
      EXPECT_EQ(found, r.large45.found) << r.name;
    }
  }
}

// A run from the synthetic camera writes, for every result, one record per
// page: the picture it comes from, the page's corners where the camera drew
// them, and a lost record in the frame the page is lost. Looked at on a
// worker, the same records come one frame later, naming the same pictures.
TEST(CameraPageRecords, SayWhereEachPageIsInWhichPicture) {
  enginetest::ScratchFolder dir;
  const auto motion = dir.write("still.motion", "show bat 10 coverage=0.4 tilt=10 noise=1\nempty 12\n");
  struct Record {
    long frame;
    std::uint64_t picture;
    std::string state;
    std::vector<cv::Point2f> corners;
  };
  const auto records = [&](const std::string& mode, long& lostFrame) {
    const auto trace = dir.path() / ("trace-" + mode + ".jsonl");
    std::string out;
    EXPECT_EQ(runBundled({"--scene", "Leafwise", "--synthetic", motion.string(), "--trace", trace.string(), "--quiet",
                          "--detection", mode},
                         out),
              0)
        << out;
    std::vector<Record> got;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      const auto j = nlohmann::json::parse(line);
      if (j["type"] == "page" && j["event"] == "lost") lostFrame = j["frame"].get<long>();
      if (j["type"] != "camera-page") continue;
      EXPECT_EQ(j["page"], "bat");
      Record r{j["frame"].get<long>(), j["picture"].get<std::uint64_t>(), j["state"].get<std::string>(), {}};
      if (r.state != "lost") {
        EXPECT_GT(j["inliers"].get<int>(), 0);
        EXPECT_EQ(j["engine"]["rotation"].size(), 4u);
        for (const auto& c : j["corners"]) r.corners.emplace_back(c[0].get<float>(), c[1].get<float>());
      }
      got.push_back(r);
    }
    return got;
  };
  long lostInFrame = -1, lostNext = -1;
  const auto inFrame = records("in-frame", lostInFrame);
  const auto next = records("next-frame", lostNext);

  // Where the camera drew the page: it holds still, so every picture alike.
  const auto content = platform::Content::load(ARBOOK_SOURCE_DIR "/content");
  cv::Mat art = cv::imread(vision::pageImageFile(content, "Leafwise", "bat").string());
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  vision::SyntheticCamera camera({{"bat", art, 0.2}}, k, {});
  vision::Placement p;
  p.coverage = 0.4;
  p.tilt = 10;
  vision::CameraFrame frame;
  camera.render({0}, {p}, 0, frame);

  ASSERT_GE(inFrame.size(), 11u);
  EXPECT_EQ(inFrame.front().state, "found");
  EXPECT_EQ(inFrame.front().picture, 0u);
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inFrame[i].picture, i);
    EXPECT_EQ(inFrame[i].state, i == 0 ? "found" : "tracked");
    ASSERT_EQ(inFrame[i].corners.size(), 4u);
    for (int c = 0; c < 4; ++c) EXPECT_LT(cv::norm(inFrame[i].corners[std::size_t(c)] - frame.truth[0].corners[std::size_t(c)]), 2.0);
  }
  EXPECT_EQ(inFrame.back().state, "lost");
  EXPECT_EQ(inFrame.back().frame, lostInFrame);
  EXPECT_GE(inFrame.back().picture, 10u);  // the page had gone from picture 10 on
  ASSERT_EQ(next.size(), inFrame.size());
  for (std::size_t i = 0; i < next.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(next[i].frame, inFrame[i].frame + 1);
    EXPECT_EQ(next[i].picture, inFrame[i].picture);
    EXPECT_EQ(next[i].state, inFrame[i].state);
  }
  EXPECT_EQ(lostNext, lostInFrame + 1);
}

// A folder's pictures are stills: each is looked at on its own, the last
// one too (in the background a picture read while the worker is busy is
// only shown, by design, so that mode is not here). A page, the desk alone, the page again:
// found, lost at the desk (not 8 pictures later), found again.
TEST(CameraFolder, EachStillIsLookedAtOnItsOwnTheLastOneToo) {
  enginetest::ScratchFolder dir;
  const auto content = platform::Content::load(ARBOOK_SOURCE_DIR "/content");
  cv::Mat art = cv::imread(vision::pageImageFile(content, "Leafwise", "bat").string());
  vision::SyntheticCamera camera({{"bat", art, 0.2}}, vision::Intrinsics::fromFieldOfView({640, 480}, 60), {});
  vision::Placement p;
  p.coverage = 0.4;
  vision::CameraFrame frame;
  std::filesystem::create_directories(dir.path() / "shots");
  for (int i = 0; i < 3; ++i) {
    if (i == 1) camera.render({}, {p}, 0, frame);
    else camera.render({0}, {p}, std::uint64_t(i), frame);
    cv::imwrite((dir.path() / "shots" / fmt::format("{}.png", i)).string(), frame.image);
  }
  for (const char* mode : {"in-frame", "next-frame"}) {
    SCOPED_TRACE(mode);
    const auto trace = dir.path() / "trace.jsonl";
    std::string out;
    EXPECT_EQ(runBundled({"--scene", "Leafwise", "--images", (dir.path() / "shots").string(), "--quiet",
                          "--detection", mode, "--trace", trace.string()},
                         out),
              0)
        << out;
    std::vector<std::string> states;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (const auto j = nlohmann::json::parse(line); j["type"] == "camera-page")
        states.push_back(fmt::format("{} {}", j["picture"].get<int>(), j["state"].get<std::string>()));
    EXPECT_EQ(states, (std::vector<std::string>{"0 found", "1 lost", "2 found"}));
  }
}

}  // namespace
