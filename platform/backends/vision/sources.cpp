/*
 * Turns cameras, video files and image folders into CameraSource objects that hand out frames of
 * one fixed size with matching intrinsics. The open functions silence OpenCV, open the input and
 * build a source; the source then takes its size from the first picture and asks LensSetting for
 * intrinsics of that size. Those come from a calibration file, rescaled if needed, or from a field
 * of view. Failures while opening surface as std::runtime_error, while read only returns false
 * when no more pictures come.
 */
#include "platform/backends/vision/sources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <opencv2/core/persistence.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <stdexcept>

namespace platform::vision {

// A pinhole camera with square pixels and its principal point in the middle of the picture. Half
// the height over the tangent of half the angle gives the focal length in pixels: 480 rows at 60
// degrees make 240 / tan(30) = 415.7.
Intrinsics Intrinsics::fromFieldOfView(cv::Size size, double verticalDegrees) {
  Intrinsics k;
  k.size = size;
  const double f = 0.5 * size.height / std::tan(0.5 * verticalDegrees * std::numbers::pi / 180.0);
  k.matrix = cv::Matx33d(f, 0, 0.5 * size.width, 0, f, 0.5 * size.height, 0, 0, 1);
  return k;
}

// The inverse of fromFieldOfView, read from the vertical focal length; it holds for a loaded
// calibration too, but ignores distortion.
double Intrinsics::verticalFieldOfView() const {
  return 2.0 * std::atan(0.5 * size.height / matrix(1, 1)) * 180.0 / std::numbers::pi;
}

// Reads a calibration and fits it to pictures of `size`; an empty size keeps the one the file was
// made for. Everything is checked here, so that later steps can divide by the focal lengths and
// the size.
Intrinsics Intrinsics::load(const std::filesystem::path& file, cv::Size size) {
  const std::string name = file.string();
  if (!std::filesystem::is_regular_file(file)) throw std::runtime_error(name + ": no such calibration file");
  cv::FileStorage fs;
  try {
    // This runtime_error is not a cv::Exception, so it passes the handler below with its own
    // message.
    if (!fs.open(name, cv::FileStorage::READ)) throw std::runtime_error(name + ": cannot read the calibration file");
  } catch (const cv::Exception&) {
    throw std::runtime_error(name + ": not an OpenCV calibration file (YAML, XML or JSON)");
  }
  cv::Mat m, d;
  int w = 0, h = 0;
  try {
    fs["camera_matrix"] >> m;
    fs["distortion_coefficients"] >> d;
    fs["image_width"] >> w;
    fs["image_height"] >> h;
  } catch (const cv::Exception&) {
    throw std::runtime_error(name + ": camera_matrix or distortion_coefficients is not a matrix");
  }
  if (m.empty()) throw std::runtime_error(name + ": camera_matrix is missing");
  if (m.rows != 3 || m.cols != 3) throw std::runtime_error(name + ": camera_matrix must be 3x3");
  if (w <= 0 || h <= 0) throw std::runtime_error(name + ": image_width and image_height must be positive");
  // The file may store another number type, while the Matx constructor below reads nine
  // consecutive doubles.
  m.convertTo(m, CV_64F);
  Intrinsics k;
  k.matrix = cv::Matx33d(m.ptr<double>());
  // Written as negated comparisons so that NaN is refused too; a plain `<= 0` would let it
  // through.
  if (!(k.matrix(0, 0) > 0) || !(k.matrix(1, 1) > 0) || k.matrix(2, 2) != 1.0)
    throw std::runtime_error(name + ": camera_matrix needs positive focal lengths and 1 in its last cell");
  if (!d.empty()) {
    // The coefficient counts that OpenCV's camera model accepts.
    if (d.total() != 4 && d.total() != 5 && d.total() != 8 && d.total() != 12 && d.total() != 14)
      throw std::runtime_error(name + ": distortion_coefficients must hold 4, 5, 8, 12 or 14 values");
    d.convertTo(d, CV_64F);
    k.distortion.assign(d.ptr<double>(), d.ptr<double>() + d.total());
    for (double v : k.distortion)
      if (!std::isfinite(v)) throw std::runtime_error(name + ": distortion_coefficients holds a value that is not finite");
  }
  k.size = cv::Size(w, h);
  // Focal lengths and principal point are in pixels and scale with the picture: a calibration at
  // 1280x720 used at 640x360 halves them, so 1000 becomes 500. The distortion coefficients work on
  // normalized coordinates and stay as they are.
  if (size.area() > 0 && size != k.size) {
    const double sx = double(size.width) / w, sy = double(size.height) / h;
    k.matrix(0, 0) *= sx;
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
  // Reads one picture right away: it proves that the input delivers, and its size decides the
  // intrinsics. `what` is the whole error message for the case that nothing comes.
  CaptureSource(cv::VideoCapture capture, std::string description, const LensSetting& lens, bool live,
                const std::string& what)
      : capture_(std::move(capture)), description_(std::move(description)), live_(live) {
    if (!capture_.read(first_) || first_.empty()) throw std::runtime_error(what);
    if (first_.channels() == 1) cv::cvtColor(first_, first_, cv::COLOR_GRAY2BGR);
    intrinsics_ = lens.forSize(first_.size());
    fps_ = live ? 0.0 : capture_.get(cv::CAP_PROP_FPS);
    // Some inputs report a rate of 0, NaN or nonsense; the negated test catches all of these, and
    // live cameras, and falls back to 30.
    if (!(fps_ > 0 && fps_ < 1000)) fps_ = 30.0;
    start_ = std::chrono::steady_clock::now();
  }
  bool read(CameraFrame& frame) override {
    // The picture taken by the constructor goes out first, so no frame is lost. Emptying first_
    // sends later reads to the capture.
    if (!first_.empty()) {
      frame.image = first_;
      first_ = cv::Mat();
    } else {
      if (!capture_.read(frame.image) || frame.image.empty()) return false;
      // The intrinsics hold for one size only, so a stream that changes resolution is brought back
      // to the first picture's size.
      if (frame.image.size() != intrinsics_.size) cv::resize(frame.image, frame.image, intrinsics_.size);
      if (frame.image.channels() == 1) cv::cvtColor(frame.image, frame.image, cv::COLOR_GRAY2BGR);
    }
    frame.index = next_++;
    // Live frames carry the seconds since opening, so slow reads show as gaps. Video time follows
    // the frame number instead: frame 45 at 30 per second is at 1.5 s, however fast it is read.
    frame.time = live_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()
                       : double(frame.index) / fps_;
    frame.truth.clear();
    return true;
  }
  cv::Size size() const override { return intrinsics_.size; }
  const Intrinsics& intrinsics() const override { return intrinsics_; }
  std::string describe() const override { return description_; }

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

// Plays a folder of images once, as if taken at 30 per second. All are decoded in the constructor,
// so a bad or odd-sized image fails at opening and not halfway through, at the price of holding
// the whole folder in memory.
class ImageFolderSource : public CameraSource {
 public:
  ImageFolderSource(const std::filesystem::path& folder, const LensSetting& lens) : folder_(folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
      throw std::runtime_error(folder.string() + ": no such folder of images");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::string ext = entry.path().extension().string();
      // The cast to unsigned char matters: std::tolower is undefined for negative values, which
      // plain char can yield for non-ASCII names.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if (entry.is_regular_file() && (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp"))
        files.push_back(entry.path());
    }
    // Checked before the empty test, since a folder that cannot be listed also leaves no files and
    // would be reported as empty.
    if (ec) throw std::runtime_error(folder.string() + ": cannot list the folder: " + ec.message());
    // Directory order is unspecified. Sorting is by text, so 10.png comes before 2.png unless the
    // numbers are padded.
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error(folder.string() + ": the folder holds no .png, .jpg or .bmp image");
    for (const auto& f : files) {
      cv::Mat image = cv::imread(f.string(), cv::IMREAD_COLOR);
      if (image.empty()) throw std::runtime_error(f.string() + ": cannot read the image");
      if (!images_.empty() && image.size() != images_.front().size())
        throw std::runtime_error(fmt::format("{}: the image is {}x{}, the first of the folder {}x{}", f.string(),
                                             image.cols, image.rows, images_.front().cols,
                                             images_.front().rows));
      images_.push_back(image);
    }
    intrinsics_ = lens.forSize(images_.front().size());
  }
  bool read(CameraFrame& frame) override {
    if (next_ >= images_.size()) return false;
    // Shares its pixels with the stored image, as a cv::Mat assignment copies only the header;
    // clone it before drawing on it.
    frame.image = images_[next_];
    frame.index = next_;
    frame.time = double(next_) / 30.0;
    frame.truth.clear();
    ++next_;
    return true;
  }
  cv::Size size() const override { return intrinsics_.size; }
  const Intrinsics& intrinsics() const override { return intrinsics_; }
  std::string describe() const override { return "images " + folder_.string(); }

 private:
  std::filesystem::path folder_;
  std::vector<cv::Mat> images_;
  Intrinsics intrinsics_;
  std::size_t next_ = 0;
};

}  // namespace

// OpenCV's own warnings would add lines of their own to our one-line errors.
void quietOpenCv() { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); }

std::unique_ptr<CameraSource> openLiveCamera(int index, const LensSetting& lens) {
  quietOpenCv();
  const std::string name = fmt::format("camera {}", index);
  cv::VideoCapture capture;
  try {
    // A backend that throws is treated like one that merely fails: isOpened below reports both
    // with the same message.
    capture.open(index);
  } catch (const cv::Exception&) {
  }
  if (!capture.isOpened()) throw std::runtime_error(name + ": cannot open the camera");
  return std::make_unique<CaptureSource>(std::move(capture), name, lens, true, name + ": the camera gives no picture");
}

std::unique_ptr<CameraSource> openVideoFile(const std::filesystem::path& file, const LensSetting& lens) {
  quietOpenCv();
  const std::string name = file.string();
  if (!std::filesystem::is_regular_file(file)) throw std::runtime_error(name + ": no such video file");
  cv::VideoCapture capture;
  try {
    capture.open(name);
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
