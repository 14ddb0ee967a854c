// The camera's pictures behind the scene: with the synthetic camera, a page
// found in its pictures shows its model where the page lies in the picture.
// Runs on a virtual X display.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "platform/backends/vision/camera_tracker.hpp"
#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/runtime/tracker.hpp"
#include "tests/window/window_fixture.hpp"

namespace windowtest {
namespace {

namespace fs = std::filesystem;
namespace vision = platform::vision;

constexpr int kWidth = 960, kHeight = 540;

// The test content with a printed picture for its one page, in a scratch folder.
class CameraDrawing : public WindowFixture {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("arbook-window-camera-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::copy(kTestContent, folder, fs::copy_options::recursive);
    fs::create_directories(folder / "pages/page");
    art = vision::drawPageArt("windowtest/cat", "cat");
    ASSERT_TRUE(cv::imwrite((folder / "pages/page/cat.png").string(), art));
    open(folder.string(), "Page", kWidth, kHeight);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // The synthetic camera holding the page still, as `placement` says, as
  // the engine's tracker and the window's background.
  vision::CameraTracker& watch(const vision::Placement& placement) {
    vision::MotionSegment still;
    still.frames = 1000;
    still.pages = {"cat"};
    still.from = still.to = {placement};
    auto source = std::make_unique<vision::SyntheticCamera>(
        std::vector<vision::SyntheticPage>{{"cat", art, 0.2}}, vision::Intrinsics::fromFieldOfView({640, 480}, 60),
        std::vector<vision::MotionSegment>{still});
    auto tracker = std::make_unique<vision::CameraTracker>(std::move(source));
    tracker->attach(engine);
    vision::CameraTracker& camera = *tracker;
    engine.setTracker(std::move(tracker));
    frontend->setCamera(&camera.frame(), &camera.intrinsics());
    return camera;
  }
  fs::path folder;
  cv::Mat art;
};

TEST_F(CameraDrawing, FoundPageShowsItsModelWhereThePageLiesInThePicture) {
  vision::Placement placement;
  placement.coverage = 0.25;
  placement.tilt = 25;
  placement.turn = 10;
  placement.x = 0.55;  // right of centre and above it, so a model drawn in the middle would fail
  placement.y = -0.4;
  vision::CameraTracker& camera = watch(placement);
  platform::PageAnchor& anchor = *platform::findPageAnchor(engine, "cat");
  for (int i = 0; i < 60 && !anchor.tracked(); ++i) engine.step();
  ASSERT_TRUE(anchor.tracked());
  frames(2);
  const std::vector<vision::PageStatus> status = camera.status();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_TRUE(status[0].tracked);
  EXPECT_GT(status[0].quality, 0.3f);

  // The page centre by the camera's truth, in the picture, then in the
  // window: the picture covers the window, centred, not stretched.
  const vision::CameraFrame& frame = camera.frame();
  ASSERT_EQ(frame.truth.size(), 1u);
  const cv::Vec3d t = frame.truth[0].translation;
  const cv::Matx33d& k = camera.intrinsics().matrix;
  const glm::vec2 taken(640.0f, 480.0f), window(kWidth, kHeight);
  const float scale = std::max(window.x / taken.x, window.y / taken.y);
  const glm::vec2 inPicture(static_cast<float>(k(0, 0) * t[0] / t[2] + k(0, 2)),
                            static_cast<float>(k(1, 1) * t[1] / t[2] + k(1, 2)));
  const glm::vec2 centre = inPicture * scale + 0.5f * (window - taken * scale);
  EXPECT_GT(centre.x, 620.0f);
  EXPECT_LT(centre.y, 230.0f);

  // The box in its shade: the light comes from above left of the camera.
  auto red = [](const cv::Vec3b& c) { return c[2] > 80 && c[2] > 2 * c[1] && c[2] > 2 * c[0]; };
  cv::Mat shown = picture();
  glm::vec2 model;
  ASSERT_TRUE(frontend->view().project(engine.find("Pages/cat/Cat")->position(), model));
  EXPECT_NEAR(model.x, centre.x, 10.0f);
  EXPECT_NEAR(model.y, centre.y, 10.0f);
  EXPECT_GT(share(shown, around(centre, 10), red), 0.9);
  // The camera's picture is behind it: the desk, not the plain backdrop.
  EXPECT_EQ(share(shown, cv::Rect(0, kHeight - 60, 60, 60), backdrop), 0.0);
  const cv::Scalar deskInWindow = cv::mean(shown(cv::Rect(0, kHeight - 60, 60, 60)));
  const cv::Scalar deskInPicture = cv::mean(frame.image(cv::Rect(0, 480 - 40, 40, 40)));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(deskInWindow[c], deskInPicture[c], 25.0) << "channel " << c;

  // Without the model the same place shows the page itself.
  engine.find("Pages/cat/Cat")->setActive(false);
  frames(1);
  EXPECT_LT(share(picture(), around(centre, 10), red), 0.5);
}

}  // namespace
}  // namespace windowtest
