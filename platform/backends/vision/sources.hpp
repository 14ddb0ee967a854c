#pragma once
// Opening the camera sources: a live camera, a video file, a folder of still
// images. The synthetic camera is in synthetic_camera.hpp.
#include <filesystem>
#include <memory>

#include "platform/backends/vision/camera_source.hpp"

namespace platform::vision {

// Where a source's intrinsics come from: an OpenCV calibration file when one
// is given, else a pinhole camera with this vertical field of view.
struct LensSetting {
  std::filesystem::path calibration;  // empty: none
  double fieldOfView = 60.0;          // degrees, vertical
  Intrinsics forSize(cv::Size size) const;
};

// Each throws std::runtime_error with a one-line message naming the camera,
// file or folder and what is wrong.
// A live camera asked for pictures of `size` when it is not empty: the
// camera may give another (the source's size() is what it gives).
std::unique_ptr<CameraSource> openLiveCamera(int index, const LensSetting& lens, cv::Size size = {});
std::unique_ptr<CameraSource> openVideoFile(const std::filesystem::path& file, const LensSetting& lens);
// Every .png, .jpg, .jpeg and .bmp in the folder, in name order, one per frame;
// all must have the size of the first.
std::unique_ptr<CameraSource> openImageFolder(const std::filesystem::path& folder, const LensSetting& lens);

// Keeps OpenCV from printing warnings of its own (the sources report errors).
void quietOpenCv();

}  // namespace platform::vision
