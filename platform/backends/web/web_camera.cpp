#include "platform/backends/web/web_camera.hpp"

#include <emscripten.h>
#include <fmt/format.h>

#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>

// The page's side (apps/web/site/camera.js): globalThis.arbookCamera holds
// the <video> playing the camera and a canvas the picture is read through.
// clang-format off
EM_JS(int, arbook_camera_size, (int* width, int* height, char* problem, int problemSize), {
  const cam = globalThis.arbookCamera;
  if (!cam || !cam.ready) {
    stringToUTF8(cam && cam.problem ? cam.problem : "the page has not opened a camera", problem, problemSize);
    return 0;
  }
  HEAP32[width >> 2] = cam.width;
  HEAP32[height >> 2] = cam.height;
  return 1;
});
EM_JS(int, arbook_camera_grab, (unsigned char* rgba, int width, int height), {
  const cam = globalThis.arbookCamera;
  if (!cam || !cam.ready) return 0;
  return cam.grab(HEAPU8, rgba, width, height) ? 1 : 0;
});
EM_JS(void, arbook_frame_time, (double ms), {
  if (typeof Module.onFrameTime === "function") Module.onFrameTime(ms);
});
// clang-format on

namespace platform::web {

namespace {

class PageCamera : public vision::CameraSource {
 public:
  PageCamera(cv::Size size, const vision::LensSetting& lens)
      : size_(size), intrinsics_(lens.forSize(size)), rgba_(size, CV_8UC4, cv::Scalar(0, 0, 0, 255)), start_(emscripten_get_now()) {}

  bool read(vision::CameraFrame& frame) override {
    // The camera never ends: a picture the browser cannot give (the camera
    // stopped, the tab hidden) is the last one again.
    if (arbook_camera_grab(rgba_.data, size_.width, size_.height) == 1 || frame.image.empty())
      cv::cvtColor(rgba_, frame.image, cv::COLOR_RGBA2BGR);
    frame.index = next_++;
    frame.time = (emscripten_get_now() - start_) / 1000.0;
    frame.truth.clear();
    return true;
  }
  cv::Size size() const override { return size_; }
  const vision::Intrinsics& intrinsics() const override { return intrinsics_; }
  std::string describe() const override { return "the page's camera"; }

 private:
  cv::Size size_;
  vision::Intrinsics intrinsics_;
  cv::Mat rgba_;  // the canvas's picture, as the browser gives it
  std::uint64_t next_ = 0;
  double start_;
};

}  // namespace

std::unique_ptr<vision::CameraSource> openPageCamera(vision::LensSetting lens, bool fieldOfViewGiven) {
  int width = 0, height = 0;
  char problem[256] = {};
  if (arbook_camera_size(&width, &height, problem, sizeof problem) != 1)
    throw std::runtime_error(fmt::format("camera: {}", problem));
  if (width < 64 || height < 64 || width > 4096 || height > 4096)
    throw std::runtime_error(fmt::format("camera: the browser gives {}x{} pictures (64 to 4096 a side)", width, height));
  if (lens.calibration.empty() && !fieldOfViewGiven)
    lens.fieldOfView = height > width ? kPhoneLongSideDegrees : kPhoneShortSideDegrees;
  return std::make_unique<PageCamera>(cv::Size(width, height), lens);
}

void reportFrameTime(double milliseconds) { arbook_frame_time(milliseconds); }

}  // namespace platform::web
