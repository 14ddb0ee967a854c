/*
 * Turns a live camera, a video file or a folder of stills into a source that hands out pictures
 * one at a time. Each open function silences OpenCV, then builds a source whose constructor does
 * the remaining checks and throws when there is nothing usable. The picture size found there fixes
 * the intrinsics for good, and read() scales a picture of another size to it, since poses computed
 * from a picture are right only when it agrees with the camera matrix. Once read() finds no more
 * to show it returns false.
 */
#include "platform/backends/vision/sources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <iostream>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <stdexcept>

#include "platform/backends/vision/calibration_file.hpp"
#include "platform/backends/vision/picture_file.hpp"
#include "platform/core/file_read.hpp"

namespace platform::vision {

// Half the height over the tangent of half the angle gives the focal length in pixels: 480 rows at
// 60 degrees make 240 / tan(30) = 415.7. Pixels are taken as square and the optical axis as the
// picture's middle. The angle must lie strictly between 0 and 180 degrees.
Intrinsics Intrinsics::fromFieldOfView(cv::Size size, double verticalDegrees) {
  Intrinsics k;
  k.size = size;
  const double f = 0.5 * size.height / std::tan(0.5 * verticalDegrees * std::numbers::pi / 180.0);
  k.matrix = cv::Matx33d(f, 0, 0.5 * size.width, 0, f, 0.5 * size.height, 0, 0, 1);
  return k;
}

// The inverse of fromFieldOfView(), from the vertical focal length. Scaling in load() leaves the
// angle as it was, because height and focal length change by the same factor.
double Intrinsics::verticalFieldOfView() const {
  return 2.0 * std::atan(0.5 * size.height / matrix(1, 1)) * 180.0 / std::numbers::pi;
}

Intrinsics Intrinsics::load(const std::filesystem::path& file, cv::Size size) {
  Intrinsics k = readCalibrationFile(file);
  if (size.area() > 0 && size != k.size) {
    // The matrix is in pixels, so its first row scales with the width and its second with the
    // height. A calibration at 1280x720 used at 640x480 has sx = 0.5 and sy = 0.667: a centre of
    // (640, 360) becomes (320, 240). This holds for a picture scaled whole, not for one cropped.
    const double sx = double(size.width) / k.size.width, sy = double(size.height) / k.size.height;
    k.matrix(0, 0) *= sx;
    k.matrix(0, 1) *= sx;
    k.matrix(0, 2) *= sx;
    k.matrix(1, 1) *= sy;
    k.matrix(1, 2) *= sy;
    k.size = size;
  }
  return k;
}

Intrinsics LensSetting::forSize(cv::Size size) const {
  if (!calibration.empty()) return Intrinsics::load(calibration, size);
  return Intrinsics::fromFieldOfView(size, fieldOfView);
}

namespace {

// A camera or a video, through OpenCV's video capture.
class CaptureSource : public CameraSource {
 public:
  // Reads one picture at once, because only a real picture proves that the source works and shows
  // its true size. It stays in first_ for the first read(), so no frame is lost. `what` is the
  // whole error message for a source that gives none.
  CaptureSource(cv::VideoCapture capture, std::string description, const LensSetting& lens, bool live,
                const std::string& what)
      : capture_(std::move(capture)), description_(std::move(description)), live_(live) {
    if (!capture_.read(first_) || first_.empty()) throw std::runtime_error(what);
    if (std::string problem = pictureSizeProblem(first_.size()); !problem.empty())
      throw std::runtime_error(description_ + ": " + problem);
    if (first_.channels() == 1) cv::cvtColor(first_, first_, cv::COLOR_GRAY2BGR);
    intrinsics_ = lens.forSize(first_.size());
    fps_ = capture_.get(cv::CAP_PROP_FPS);
    // Written as a negated range so that NaN falls back to 30 as well as 0, negative and absurdly
    // high rates; read() divides by this value.
    if (!(fps_ > 0 && fps_ < 1000)) fps_ = 30.0;
    start_ = std::chrono::steady_clock::now();
  }
  bool read(CameraFrame& frame) override {
    if (!first_.empty()) {
      frame.image = first_;
      // Emptying first_ marks it as handed out; the frame keeps the pixels, as cv::Mat counts its
      // references.
      first_ = cv::Mat();
    } else {
      if (!capture_.read(frame.image) || frame.image.empty()) return false;
      if (frame.image.size() != intrinsics_.size) cv::resize(frame.image, frame.image, intrinsics_.size);
      if (frame.image.channels() == 1) cv::cvtColor(frame.image, frame.image, cv::COLOR_GRAY2BGR);
    }
    frame.index = next_++;
    // Live frames carry the time that really passed since opening, whatever the camera's pace.
    // Those of a file follow its frame rate, however fast they are read: frame 45 at 30 a second
    // is at 1.5 s.
    frame.time = live_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()
                       : double(frame.index) / fps_;
    // Nobody knows the true poses here, and the caller may pass a frame that still holds some from
    // before.
    frame.truth.clear();
    return true;
  }
  cv::Size size() const override { return intrinsics_.size; }
  const Intrinsics& intrinsics() const override { return intrinsics_; }
  std::string describe() const override { return description_; }
  double framesPerSecond() const override { return fps_; }

 private:
  cv::VideoCapture capture_;
  std::string description_;
  bool live_;
  cv::Mat first_;
  Intrinsics intrinsics_;
  double fps_ = 30.0;
  std::uint64_t next_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// The stills of a folder, read one at a time as they are shown: only their
// headers are read at the start (kind and size), so memory does not grow
// with the folder.
class ImageFolderSource : public CameraSource {
 public:
  ImageFolderSource(const std::filesystem::path& folder, const LensSetting& lens) : folder_(folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
      throw std::runtime_error(folder.string() + ": no such folder of images");
    // If the folder cannot be opened, the loop runs no turn and `ec` keeps the reason, which is
    // tested after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      std::error_code kind;
      if (entry.is_regular_file(kind) && (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp"))
        files_.push_back(entry.path());
    }
    if (ec) throw std::runtime_error(folder.string() + ": cannot list the folder: " + ec.message());
    // Directory order is unspecified. Names compare as text, so 10.png comes before 2.png.
    std::sort(files_.begin(), files_.end());
    if (files_.empty()) throw std::runtime_error(folder.string() + ": the folder holds no .png, .jpg or .bmp image");
    cv::Size first;
    for (const auto& f : files_) {
      const cv::Size size = pictureFileSize(f);
      if (first.area() > 0 && size != first)
        throw std::runtime_error(fmt::format("{}: the image is {}x{}, the first of the folder {}x{}", f.string(),
                                             size.width, size.height, first.width, first.height));
      if (first.area() == 0) first = size;
    }
    intrinsics_ = lens.forSize(first);
  }
  bool read(CameraFrame& frame) override {
    // A still that no longer decodes (changed since the start) is left out
    // with a warning, and the next one shown.
    while (next_ < files_.size()) {
      // The index is taken before decoding, so a still left out leaves a gap: if file 3 fails,
      // frame 2 is followed by frame 4, and the times skip likewise.
      const std::size_t index = next_++;
      try {
        frame.image = readPicture(files_[index], cv::IMREAD_COLOR);
      } catch (const std::runtime_error& e) {
        std::cerr << "warning: " << e.what() << "; the picture is left out\n";
        continue;
      }
      if (frame.image.size() != intrinsics_.size) cv::resize(frame.image, frame.image, intrinsics_.size);
      frame.index = index;
      frame.time = double(index) / 30.0;
      frame.truth.clear();
      return true;
    }
    return false;
  }
  cv::Size size() const override { return intrinsics_.size; }
  const Intrinsics& intrinsics() const override { return intrinsics_; }
  std::string describe() const override { return "images " + folder_.string(); }
  bool stills() const override { return true; }

 private:
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> files_;
  Intrinsics intrinsics_;
  std::size_t next_ = 0;
};

}  // namespace

// OpenCV's own warnings would add lines of their own to our one-line errors.
void quietOpenCv() { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); }

std::unique_ptr<CameraSource> openLiveCamera(int index, const LensSetting& lens, cv::Size size) {
  quietOpenCv();
  const std::string name = fmt::format("camera {}", index);
  cv::VideoCapture capture;
  // An exception and a plain refusal end alike: the capture is not open, and the one message below
  // covers both.
  try {
    // V4L2 named outright: left to choose, OpenCV asks every backend in
    // turn, gPhoto2's scan of the USB ports among them.
    capture.open(index, cv::CAP_V4L2);
    if (capture.isOpened() && size.area() > 0) {
      // The driver picks the nearest size it has; the first picture says which.
      capture.set(cv::CAP_PROP_FRAME_WIDTH, size.width);
      capture.set(cv::CAP_PROP_FRAME_HEIGHT, size.height);
    }
  } catch (const cv::Exception&) {
  }
  if (!capture.isOpened())
    throw std::runtime_error(name +
                             ": cannot open the camera (is a webcam plugged in? --list-cameras lists the cameras "
                             "found; without one, --synthetic draws the book's pages itself and --video FILE plays "
                             "a clip)");
  return std::make_unique<CaptureSource>(std::move(capture), name, lens, true, name + ": the camera gives no picture");
}

std::unique_ptr<CameraSource> openVideoFile(const std::filesystem::path& file, const LensSetting& lens) {
  quietOpenCv();
  const std::string name = file.string();
  // A FIFO or a device would be read (or waited on) for ever.
  if (const std::string problem = notAFileProblem(file); !problem.empty())
    throw std::runtime_error(name + (problem == "not found" ? ": no such video file" : ": " + problem));
  cv::VideoCapture capture;
  try {
    capture.open(name, cv::CAP_FFMPEG);  // named outright, as for a camera
  } catch (const cv::Exception&) {
  }
  if (!capture.isOpened()) throw std::runtime_error(name + ": cannot read the video");
  return std::make_unique<CaptureSource>(std::move(capture), "video " + file.filename().string(), lens, false,
                                         name + ": the video holds no frame that can be read");
}

std::unique_ptr<CameraSource> openImageFolder(const std::filesystem::path& folder, const LensSetting& lens) {
  quietOpenCv();
  return std::make_unique<ImageFolderSource>(folder, lens);
}

}  // namespace platform::vision
