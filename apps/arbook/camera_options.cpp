#include "apps/arbook/camera_options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <opencv2/imgcodecs.hpp>
#include <stdexcept>

#include "platform/backends/vision/sources.hpp"
#include "platform/backends/vision/motion_file.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook {

namespace vision = platform::vision;

bool CameraOptions::syntheticCamera() const { return synthetic && synthetic->count() > 0; }

bool CameraOptions::any() const { return camera >= 0 || !video.empty() || !images.empty() || syntheticCamera(); }

void addCameraOptions(CLI::App& command, CameraOptions& o) {
  auto* cam = command.add_option("--camera", o.camera, "Run from live camera N (OpenCV video capture)")
                  ->check(CLI::Range(0, 99));
  auto* video = command.add_option("--video", o.video, "Run from the pictures of a video file");
  auto* images = command.add_option("--images", o.images, "Run from a folder of still images, one per frame");
  auto* synthetic = command.add_option("--synthetic", o.motion,
                                       "Run from the synthetic camera: the scene's pages one after another, or "
                                       "as the motion file given says")
                        ->expected(0, 1);
  cam->excludes(video)->excludes(images)->excludes(synthetic);
  video->excludes(images)->excludes(synthetic);
  images->excludes(synthetic);
  o.synthetic = synthetic;
  command.add_option("--seed", o.seed, "Seed of the synthetic camera's noise and random motion");
  command.add_option("--picture-size", o.pictureSize, "Size of the synthetic camera's pictures, WxH")
      ->check([](const std::string& s) {
        int w = 0, h = 0;
        char x = 0;
        if (std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 64 || h < 64 || w > 4096 ||
            h > 4096)
          return std::string("expected WxH, each from 64 to 4096");
        return std::string();
      });
  command.add_option("--calibration", o.calibration, "OpenCV calibration file of the camera (see arbook calibrate)");
  command.add_option("--fov", o.fov, "Vertical field of view in degrees, without a calibration file")
      ->check(CLI::Range(10.0, 150.0));
  command.add_option("--lost-after", o.lostAfter, "Pictures a page may fail to verify before it is lost")
      ->check(CLI::Range(1, 1000));
  command.add_option("--detection", o.detection,
                     "Where pages are looked for: in-frame, next-frame (a worker; results in the next frame) or "
                     "background (a worker the frames never wait for); by default background for a live camera "
                     "and in a window, next-frame otherwise")
      ->check(CLI::IsMember({"in-frame", "next-frame", "background"}));
}

std::unique_ptr<vision::CameraTracker> makeCameraTracker(const CameraOptions& o, platform::Engine& engine) {
  vision::LensSetting lens{o.calibration, o.fov};
  std::unique_ptr<vision::CameraSource> source;
  if (o.camera >= 0) {
    source = vision::openLiveCamera(o.camera, lens);
  } else if (!o.video.empty()) {
    source = vision::openVideoFile(o.video, lens);
  } else if (!o.images.empty()) {
    source = vision::openImageFolder(o.images, lens);
  } else {
    int w = 640, h = 480;
    char x = 0;
    std::sscanf(o.pictureSize.c_str(), "%d%c%d", &w, &x, &h);
    std::vector<vision::SyntheticPage> pages;
    std::vector<std::string> names;
    for (const vision::PageImage& p : vision::scenePages(engine)) {
      cv::Mat image;
      try {
        image = cv::imread(p.file.string(), cv::IMREAD_COLOR);
      } catch (const cv::Exception&) {
      }
      if (image.empty())
        throw std::runtime_error(fmt::format("{}: page '{}': the page image is missing or cannot be read",
                                             p.file.string(), p.name));
      pages.push_back({p.name, image, p.width});
      names.push_back(p.name);
    }
    std::uint64_t seed = o.seed;
    auto motion = o.motion.empty() ? vision::SyntheticCamera::gentleTour(names)
                                   : vision::loadMotionFile(o.motion, names, seed);
    source = std::make_unique<vision::SyntheticCamera>(std::move(pages), lens.forSize(cv::Size(w, h)),
                                                       std::move(motion), seed);
  }
  vision::TrackerSettings settings;
  settings.lostAfter = o.lostAfter;
  const std::string& mode = !o.detection.empty() ? o.detection : o.camera >= 0 || o.realTime ? "background" : "next-frame";
  const vision::Detection detection = mode == "in-frame"     ? vision::Detection::InFrame
                                      : mode == "background" ? vision::Detection::Background
                                                             : vision::Detection::NextFrame;
  auto tracker = std::make_unique<vision::CameraTracker>(std::move(source), settings, detection);
  tracker->attach(engine);
  return tracker;
}

}  // namespace arbook
