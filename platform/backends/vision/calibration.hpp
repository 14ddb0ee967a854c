#pragma once
// Camera calibration from pictures of a printed chessboard.
#include <filesystem>
#include <opencv2/core.hpp>

#include "platform/backends/vision/camera_source.hpp"

namespace platform::vision {

struct Calibration {
  Intrinsics intrinsics;
  double rms = 0.0;  // reprojection error, pixels
  int views = 0;     // pictures in which the whole board was found, each unlike the others
  int boards = 0;    // pictures in which the whole board was found
  int pictures = 0;  // pictures looked at
};

// A picture whose board corners each lie within this share of the
// picture's diagonal of an earlier view's adds nothing and is left out.
inline constexpr double kDifferentView = 0.005;
// A calibration whose reprojection error is larger (pixels) is refused.
inline constexpr double kMostCalibrationError = 5.0;

// Looks for a board of `board` inner corners (columns x rows) with squares of
// `square` (any unit) in every `every`-th picture of `source`. Throws
// std::runtime_error naming the source when fewer than 4 pictures show it,
// fewer than 4 of those differ, or the result does not fit them.
Calibration calibrateFromChessboard(CameraSource& source, cv::Size board, double square, int every = 1);

// Writes the calibration as an OpenCV file that Intrinsics::load reads (its
// form from the extension: .xml or .json, else YAML), after checking it as
// that reader would. Throws std::runtime_error naming the file when the
// calibration is not usable or the file cannot be written in full; nothing
// is written then, or what was written is cut short by the failure.
void saveCalibration(const std::filesystem::path& file, const Calibration& calibration);

}  // namespace platform::vision
