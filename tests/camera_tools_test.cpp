// The camera tools for people trying a book: one page held still for as
// long as the run lasts, the synthetic camera following the open book, the
// pictures recorded as a video and played back, the camera's options
// checked before the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "page_book_fixture.hpp"
#include "platform/backends/vision/camera_list.hpp"
#include "platform/backends/vision/camera_source.hpp"
#include "platform/backends/vision/camera_tracker.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/components/engine_classes.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using enginetest::CliRun;
using enginetest::runArbook;

CliRun arbookRun(std::vector<std::string> args) {
  args.insert(args.begin(), {"run", "--content", ARBOOK_SOURCE_DIR "/content", "--scene", "Leafwise"});
  return runArbook(std::move(args));
}

// The lines of the printed account that tell of pages ("[frame  2 ...] page 'zebra' found: ...").
std::vector<std::string> pageLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find("] page '") != std::string::npos) lines.push_back(line);
  return lines;
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(CameraTools, AHeldPageIsFoundOnceAndStaysFound) {
  const CliRun held = arbookRun({"--synthetic", "hold:zebra", "--frames", "90"});
  ASSERT_EQ(held.status, 0) << held.err;
  EXPECT_NE(held.out.find("done: 90 frames, 1.483 s of game time, 1 pages found, 0 lost"), std::string::npos)
      << held.out;
  const CliRun wrong = arbookRun({"--synthetic", "hold:zebr", "--frames", "10"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, "error: --synthetic hold:zebr: the scene has no page 'zebr'; did you mean 'zebra'?\n");
}

// The synthetic camera's tour follows the scene: a book opened after the
// run started is drawn with its own pages, and found.
TEST(CameraTools, TheSyntheticCameraDrawsTheBookThatIsOpen) {
  const std::string script = testing::TempDir() + "camera_tools_switch.scenario";
  std::ofstream(script) << "frames 1\nscene Veggies\nframes 120\n";
  const CliRun r = arbookRun({"--synthetic", "--scenario", script});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("scene 'Veggies' loaded"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page 'Artichoke' found"), std::string::npos) << r.out;  // the first of its book
}

// What the tracker saw, recorded in each kind of video, plays back to the
// same pages found and lost at the same frames; the video appears only
// once whole, and a run refused before its start leaves an older file of
// the name as it was.
TEST(CameraTools, ARecordedVideoPlaysBackToTheSamePages) {
  enginetest::ScratchFolder dir;
  enginetest::writePageBook(dir, {"owl", "fox", "hen"}, "test");
  const fs::path motion = dir.path() / "two.motion";
  std::ofstream(motion) << "show owl 14 coverage=0.3..0.4 tilt=0..20 turn=-5..5 noise=2\nempty 12\n"
                           "show hen 14 coverage=0.2 tilt=30 direction=90 x=-0.3..0.3\n";
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"run", "--content", dir.path().string()});
    return runArbook(std::move(args));
  };
  const auto partsLeft = [&] {
    return std::count_if(fs::directory_iterator(dir.path()), fs::directory_iterator(),
                         [](const fs::directory_entry& e) { return e.path().string().find(".part") != std::string::npos; });
  };
  for (const char* name : {"two.avi", "two.mp4"}) {  // .y4m: SmallBook.Y4mClipOfTheSyntheticCameraPlaysBackTheSameTour
    SCOPED_TRACE(name);
    const fs::path video = dir.path() / name;
    const CliRun recorded = run({"--synthetic", motion.string(), "--record-video", video.string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(fs::is_regular_file(video));
    EXPECT_EQ(partsLeft(), 0);
    const CliRun played = run({"--video", video.string()});
    ASSERT_EQ(played.status, 0) << played.err;
    // The same events; a page's loss may come a picture apart, since a
    // picture compressed in the video can keep a page that has just left
    // verifying for one picture less or more.
    const auto playedLines = pageLines(played.out), recordedLines = pageLines(recorded.out);
    ASSERT_EQ(playedLines.size(), recordedLines.size()) << played.out;
    for (std::size_t i = 0; i < playedLines.size(); ++i) {
      const auto& a = playedLines[i];
      const auto& b = recordedLines[i];
      EXPECT_EQ(a.substr(a.find("] ")), b.substr(b.find("] ")));
      if (a.find("' lost") == std::string::npos) EXPECT_EQ(a, b);
      else EXPECT_LE(std::abs(std::stoi(a.substr(6)) - std::stoi(b.substr(6))), 1) << a << "\n" << b;
    }
    EXPECT_EQ(pageLines(recorded.out).size(), 3u) << recorded.out;  // owl found and lost, hen found
  }
  const fs::path old = dir.path() / "old.avi";
  std::ofstream(old) << "an older recording";
  const CliRun refused = run({"--synthetic", "--record-video", old.string(), "--fov", "500"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(fileText(old), "an older recording");
  EXPECT_EQ(partsLeft(), 0);
}

// Each camera option is checked before anything runs, with what is wrong.
TEST(CameraTools, CameraOptionsAreCheckedBeforeTheRun) {
  enginetest::ScratchFolder dir;
  const fs::path folder = dir.path() / "clip.avi";
  fs::create_directory(folder);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> table = {
      {{"--camera", "0", "--camera-size", "100000x100000"},
       "error: --camera-size: 100000x100000 is too large: each side at most 4096 pixels\n"},
      {{"--camera", "0", "--camera-size", "32x32"}, "error: --camera-size: 32x32 is too small: each side at least 64 pixels\n"},
      {{"--camera", "0", "--camera-size", "1280"},
       "error: --camera-size: expected WxH in pixels (such as 640x480), found '1280'\n"},
      {{"--camera", "0", "--camera-size", "-640x480"},
       "error: --camera-size: expected WxH in pixels (such as 640x480), found '-640x480'\n"},
      {{"--synthetic", "--camera-size", "640x480"}, "error: --camera-size requires --camera\n"},
      {{"--synthetic", "--record-video", "/nonexistent/clip.avi"},
       "error: --record-video: the folder /nonexistent does not exist\n"},
      {{"--synthetic", "--record-video", "clip.mkv"},
       "error: --record-video: a video is written as .avi (MJPEG), .mp4 (H.264) or .y4m (uncompressed), not '.mkv'\n"},
      {{"--synthetic", "--record-video", folder.string()}, "error: --record-video: " + folder.string() + " is a folder\n"},
  };
  for (const Case& c : table) {
    const CliRun r = arbookRun(c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }
}

// The cameras of a folder of device nodes: only character devices named
// videoN count, so a folder without any lists none; the command says so and
// what to use instead.
TEST(CameraTools, ListingCamerasLeavesOutWhatIsNoCamera) {
  enginetest::ScratchFolder dir;
  std::ofstream(dir.path() / "video0") << "not a device";
  fs::create_directory(dir.path() / "video1");
  EXPECT_TRUE(platform::vision::listCameras(dir.path()).empty());
  EXPECT_TRUE(platform::vision::listCameras(dir.path() / "missing").empty());
  const CliRun r = arbookRun({"--list-cameras"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (platform::vision::listCameras().empty())
    EXPECT_EQ(r.out, "no camera found (no /dev/video* device gives pictures); without one, --synthetic draws the "
                     "book's pages itself and --video FILE plays a clip\n");
  else
    EXPECT_TRUE(r.out.starts_with("--camera ")) << r.out;
}

// The shipped calibration samples (tools/make_samples.py: the chessboard
// drawn by the synthetic camera, whose lens is a 60-degree pinhole at
// 640x480) calibrate to that lens, from the pictures and from the video.
TEST(CameraTools, TheCalibrationSamplesGiveTheSyntheticCamerasLens) {
  enginetest::ScratchFolder dir;
  const auto truth = platform::vision::Intrinsics::fromFieldOfView({640, 480}, 60.0);
  const std::vector<std::vector<std::string>> sources = {
      {"--images", ARBOOK_SOURCE_DIR "/samples/calibration"},
      {"--video", ARBOOK_SOURCE_DIR "/samples/board.mp4", "--every", "8"}};
  for (std::vector<std::string> args : sources) {
    SCOPED_TRACE(args[1]);
    const fs::path lens = dir.path() / "lens.yml";
    args.insert(args.begin(), "calibrate");
    args.insert(args.end(), {"--board", "9x6", "--output", lens.string()});
    const CliRun r = runArbook(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("10 of 10 pictures show the board, 10 distinct views"), std::string::npos) << r.out;
    const auto k = platform::vision::Intrinsics::load(lens, {640, 480});
    for (const auto& [row, column] : {std::pair{0, 0}, {1, 1}, {0, 2}, {1, 2}})
      EXPECT_NEAR(k.matrix(row, column), truth.matrix(row, column), 0.01 * truth.matrix(row, column));
  }
}

// What the overlay draws over the picture: a tracked page's outline and the
// points it is followed by, which lie on the page, filled in place frame
// after frame; a page not seen has neither.
TEST(CameraTools, ATrackedPageCarriesItsOutlineAndPointsForTheOverlay) {
  namespace vision = platform::vision;
  enginetest::ScratchFolder dir;
  enginetest::writePageBook(dir, {"owl", "fox", "hen"}, "test");
  platform::registerEngineClasses();
  platform::Engine engine;
  engine.setContent(std::make_shared<platform::Content>(platform::Content::load(dir.path())));
  engine.openScene("Book");
  std::vector<vision::SyntheticPage> pages;
  for (const vision::PageImage& p : vision::scenePages(engine))
    pages.push_back({p.name, cv::imread(p.file.string()), p.width});
  auto camera = std::make_unique<vision::SyntheticCamera>(
      std::move(pages), vision::Intrinsics::fromFieldOfView({640, 480}, 60), vision::SyntheticCamera::hold("hen"), 1);
  auto owned = std::make_unique<vision::CameraTracker>(std::move(camera), vision::TrackerSettings{},
                                                       vision::Detection::InFrame);
  vision::CameraTracker& tracker = *owned;
  tracker.attach(engine);
  engine.setTracker(std::move(owned));
  std::vector<vision::PageStatus> status;
  const vision::PageStatus* before = nullptr;
  for (int frame = 0; frame < 6; ++frame) {
    engine.step();
    tracker.status(status);
    if (frame > 0) {
      EXPECT_EQ(status.data(), before);  // the same room every frame
    }
    before = status.data();
  }
  ASSERT_EQ(status.size(), 3u);
  for (const vision::PageStatus& s : status) {
    SCOPED_TRACE(s.page);
    if (s.page != "hen") {
      EXPECT_FALSE(s.tracked);
      EXPECT_EQ(s.pointCount, 0);
      continue;
    }
    ASSERT_TRUE(s.tracked);
    EXPECT_GE(s.pointCount, 15);
    const std::vector<cv::Point2f> outline(s.corners.begin(), s.corners.end());
    EXPECT_GT(cv::contourArea(outline), 0.1 * 640 * 480);  // a page held in the middle, a third of the picture
    for (int i = 0; i < s.pointCount; ++i)
      EXPECT_GE(cv::pointPolygonTest(outline, s.points[std::size_t(i)], true), -1.0) << s.points[std::size_t(i)];
  }
}
