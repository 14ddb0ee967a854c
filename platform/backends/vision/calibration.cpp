#include "platform/backends/vision/calibration.hpp"

#include <fmt/format.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace platform::vision {

Calibration calibrateFromChessboard(CameraSource& source, cv::Size board, double square, int every) {
  std::vector<cv::Point3f> model;
  for (int y = 0; y < board.height; ++y)
    for (int x = 0; x < board.width; ++x) model.emplace_back(float(x * square), float(y * square), 0.0f);
  std::vector<std::vector<cv::Point3f>> objects;
  std::vector<std::vector<cv::Point2f>> images;
  Calibration c;
  CameraFrame frame;
  cv::Mat gray;
  for (int n = 0; source.read(frame); ++n) {
    if (n % std::max(1, every)) continue;
    ++c.pictures;
    cv::cvtColor(frame.image, gray, cv::COLOR_BGR2GRAY);
    std::vector<cv::Point2f> corners;
    if (!cv::findChessboardCorners(gray, board, corners,
                                   cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE | cv::CALIB_CB_FAST_CHECK))
      continue;
    cv::cornerSubPix(gray, corners, cv::Size(5, 5), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 30, 0.01));
    objects.push_back(model);
    images.push_back(corners);
  }
  c.views = int(images.size());
  if (c.views < 4)
    throw std::runtime_error(fmt::format("{}: the {}x{} chessboard shows whole in {} of {} pictures, 4 are needed",
                                         source.describe(), board.width, board.height, c.views, c.pictures));
  cv::Mat k, d;
  std::vector<cv::Mat> r, t;
  c.rms = cv::calibrateCamera(objects, images, source.size(), k, d, r, t);
  c.intrinsics.size = source.size();
  c.intrinsics.matrix = cv::Matx33d(k.ptr<double>());
  c.intrinsics.distortion.assign(d.ptr<double>(), d.ptr<double>() + d.total());
  return c;
}

void saveCalibration(const std::filesystem::path& file, const Calibration& c) {
  cv::FileStorage fs;
  try {
    fs.open(file.string(), cv::FileStorage::WRITE);
  } catch (const cv::Exception&) {
  }
  if (!fs.isOpened()) throw std::runtime_error(file.string() + ": cannot write the calibration file");
  fs << "image_width" << c.intrinsics.size.width << "image_height" << c.intrinsics.size.height;
  fs << "camera_matrix" << cv::Mat(c.intrinsics.matrix);
  fs << "distortion_coefficients" << cv::Mat(c.intrinsics.distortion, true).reshape(1, 1);
  fs << "rms" << c.rms << "views" << c.views;
  fs.release();
}

}  // namespace platform::vision
