#pragma once
// Camera calibration from pictures of a printed chessboard.
#include <filesystem>
#include <opencv2/core.hpp>

#include "platform/backends/vision/camera_source.hpp"

namespace platform::vision {

struct Calibration {
  Intrinsics intrinsics;
  double rms = 0.0;  // reprojection error, pixels
  int views = 0;     // pictures in which the whole board was found
  int pictures = 0;  // pictures looked at
};

// Looks for a board of `board` inner corners (columns x rows) with squares of
// `square` (any unit) in every `every`-th picture of `source`. Throws
// std::runtime_error naming the source when fewer than 4 pictures show it.
Calibration calibrateFromChessboard(CameraSource& source, cv::Size board, double square, int every = 1);

// Writes the calibration as an OpenCV file that Intrinsics::load reads.
// Throws std::runtime_error naming the file when it cannot be written.
void saveCalibration(const std::filesystem::path& file, const Calibration& calibration);

}  // namespace platform::vision
