#pragma once
// Camera sources: where the page tracker's pictures come from. A live camera,
// a video file, a folder of still images, or the synthetic camera that draws
// a book's pages and knows their true poses. The window draws the same
// pictures behind the scene.
#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::vision {

struct PageImage;

// The camera's intrinsics for pictures of `size`: camera matrix and lens
// distortion, from an OpenCV calibration file or from a field of view.
struct Intrinsics {
  cv::Size size;
  cv::Matx33d matrix = cv::Matx33d::eye();
  std::vector<double> distortion;  // empty: none

  // A pinhole camera with no distortion and a vertical field of view in degrees.
  static Intrinsics fromFieldOfView(cv::Size size, double verticalDegrees);
  // Reads an OpenCV calibration file (camera_matrix, distortion_coefficients,
  // image_width, image_height); throws std::runtime_error with a one-line
  // message naming the file and what is wrong. Scales to `size` when the
  // pictures have another size than the calibration.
  static Intrinsics load(const std::filesystem::path& file, cv::Size size);
  double verticalFieldOfView() const;  // degrees
};

// A page's true pose in one synthetic frame, in the tracker's camera axes.
struct TruePose {
  std::string page;
  cv::Matx33d rotation;
  cv::Vec3d translation;             // page centre, scene units
  std::vector<cv::Point2f> corners;  // the page's four corners in the picture
  double coverage = 0.0;             // share of the picture the page fills, 0..1
  bool visible = false;
};

struct CameraFrame {
  cv::Mat image;           // 8-bit BGR, size() of the source
  std::uint64_t index = 0;  // 0, 1, 2, ... in the order read
  double time = 0.0;        // seconds since the source started
  std::vector<TruePose> truth;  // filled by the synthetic camera only
};

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  // The next picture; false when the source has ended (a video's end).
  virtual bool read(CameraFrame& frame) = 0;
  virtual cv::Size size() const = 0;
  virtual const Intrinsics& intrinsics() const = 0;
  // "camera 0", "video clip.mp4", "synthetic", ... for messages and overlays.
  virtual std::string describe() const = 0;
  // Pictures that need not follow from one another (a folder of stills):
  // each is looked at on its own.
  virtual bool stills() const { return false; }
  // The pictures a second the source gives (a video's rate), or 0 when it
  // has none of its own (stills, the synthetic camera).
  virtual double framesPerSecond() const { return 0.0; }
  // Another scene opened with these pages: a source that draws the pages
  // itself may draw these from now on. Throws std::runtime_error naming a
  // page picture that cannot be read.
  virtual void followPages(const std::vector<PageImage>& /*pages*/) {}
};

}  // namespace platform::vision
