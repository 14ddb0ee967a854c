/*
 * Works out a camera's intrinsics from pictures of a chessboard and saves them to a file. Each
 * sampled picture passes through corner search, refinement and a comparison with the views already
 * kept; only distinct views reach the solver. Saving builds the text in memory, parses it back as
 * a check and only then opens the file. Failures in either half are thrown as std::runtime_error
 * with a message for the user.
 */
#include "platform/backends/vision/calibration.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "platform/backends/vision/calibration_file.hpp"

namespace platform::vision {

namespace {

// Whether every board corner in `b` lies where it lay in `a`: a picture
// that adds nothing to what the earlier ones gave.
bool sameView(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b, cv::Size picture) {
  double most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, cv::norm(a[i] - b[i]));
  // The limit is a share of the picture's diagonal, so it scales with resolution: at 640x480 the
  // diagonal is 800 pixels and the limit is 800 * kDifferentView. One corner moving that far is
  // enough to make a new view.
  return most < kDifferentView * std::hypot(double(picture.width), double(picture.height));
}

// Writes all of `text` to `file`, checking every write and the close (a full
// disk, /dev/full). Throws std::runtime_error naming the file.
void writeAll(const std::filesystem::path& file, const std::string& text) {
  // Takes the error number as an argument because the close() calls below may overwrite errno.
  const auto fail = [&](int e) {
    return std::runtime_error(fmt::format("{}: cannot write the calibration file: {}", file.string(), std::strerror(e)));
  };
  // O_NONBLOCK: a FIFO with no reader fails at once instead of waiting.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) throw fail(errno);
  // write() may take only part of the text; `at` advances by what was taken and the rest is tried
  // again.
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      ::close(fd);
      throw fail(e);
    }
    at += std::size_t(n);
  }
  // EINVAL and EROFS mean that the target, such as a pipe, does not support syncing, which is not
  // a failed write.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int e = errno;
    ::close(fd);
    throw fail(e);
  }
  if (::close(fd) != 0) throw fail(errno);
}

}  // namespace

// `board` counts inner corners, not squares. The source is read to its end, and at least four
// distinct views are required.
Calibration calibrateFromChessboard(CameraSource& source, cv::Size board, double square, int every) {
  std::vector<cv::Point3f> model;
  // Corners run row by row, the order in which the detector reports them, since the solver pairs
  // the two lists by index. With a square of 25, column 2 of row 1 is (50, 25, 0).
  for (int y = 0; y < board.height; ++y)
    for (int x = 0; x < board.width; ++x) model.emplace_back(float(x * square), float(y * square), 0.0f);
  std::vector<std::vector<cv::Point3f>> objects;
  std::vector<std::vector<cv::Point2f>> images;
  Calibration c;
  CameraFrame frame;
  cv::Mat gray;
  for (int n = 0; source.read(frame); ++n) {
    // With `every` at 5, pictures 0, 5, 10 and so on are used; 0 or less uses every picture.
    if (n % std::max(1, every)) continue;
    ++c.pictures;
    cv::cvtColor(frame.image, gray, cv::COLOR_BGR2GRAY);
    std::vector<cv::Point2f> corners;
    if (!cv::findChessboardCorners(gray, board, corners,
                                   cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE | cv::CALIB_CB_FAST_CHECK))
      continue;
    // Refines each corner within 5 pixels either way, stopping after 30 rounds or once it moves by
    // less than 0.01 pixel.
    cv::cornerSubPix(gray, corners, cv::Size(5, 5), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 30, 0.01));
    ++c.boards;
    if (std::any_of(images.begin(), images.end(),
                    [&](const std::vector<cv::Point2f>& seen) { return sameView(seen, corners, source.size()); }))
      continue;
    objects.push_back(model);
    images.push_back(corners);
  }
  c.views = int(images.size());
  // Checked before the views, so that too few detections and too many repeats of one view get
  // different advice.
  if (c.boards < 4)
    throw std::runtime_error(fmt::format("{}: the {}x{} chessboard shows whole in {} of {} pictures, 4 are needed",
                                         source.describe(), board.width, board.height, c.boards, c.pictures));
  if (c.views < 4)
    throw std::runtime_error(fmt::format("{}: the {}x{} chessboard shows whole in {} pictures, but they give only {} "
                                         "distinct view{}; 4 are needed: move or tilt the board between pictures",
                                         source.describe(), board.width, board.height, c.boards, c.views,
                                         c.views == 1 ? "" : "s"));
  cv::Mat k, d;
  std::vector<cv::Mat> r, t;
  c.rms = cv::calibrateCamera(objects, images, source.size(), k, d, r, t);
  c.intrinsics.size = source.size();
  c.intrinsics.matrix = cv::Matx33d(k.ptr<double>());
  c.intrinsics.distortion.assign(d.ptr<double>(), d.ptr<double>() + d.total());
  // The finite test is needed because a NaN error would compare false against the limit and pass.
  if (!std::isfinite(c.rms) || c.rms > kMostCalibrationError)
    throw std::runtime_error(fmt::format("{}: the calibration does not fit its {} views: an error of {:.3g} px, at "
                                         "most {} is usable; use sharper pictures of a flat board",
                                         source.describe(), c.views, c.rms, kMostCalibrationError));
  return c;
}

void saveCalibration(const std::filesystem::path& file, const Calibration& c) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  // YAML unless the name asks for XML or JSON.
  if (ext != ".xml" && ext != ".json") ext = ".yml";
  // Written to memory first, so the file is checked the way --calibration
  // reads it before a byte of it is written.
  cv::FileStorage fs(ext, cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
  fs << "image_width" << c.intrinsics.size.width << "image_height" << c.intrinsics.size.height;
  fs << "camera_matrix" << cv::Mat(c.intrinsics.matrix);
  fs << "distortion_coefficients" << cv::Mat(c.intrinsics.distortion, true).reshape(1, 1);
  fs << "rms" << c.rms << "views" << c.views;
  const std::string text = fs.releaseAndGetString();
  try {
    parseCalibration(text, file.string());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(fmt::format("the calibration is not usable, nothing written: {}", e.what()));
  }
  // Opening truncates an existing file, so this comes after the check: a rejected calibration
  // leaves the old file untouched.
  writeAll(file, text);
}

}  // namespace platform::vision
