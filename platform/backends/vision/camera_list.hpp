#pragma once
// The cameras this machine has: the V4L2 device nodes that give pictures
// (/dev/videoN, as `--camera N` opens them), with each one's name and the
// picture sizes it offers, read from the driver without starting a capture.
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace platform::vision {

struct CameraDevice {
  int index = -1;                // N of /dev/videoN
  std::filesystem::path node;    // /dev/videoN
  std::string name;              // the driver's name for it ("Integrated Camera: ..."), or empty
  std::vector<cv::Size> sizes;   // the picture sizes it offers, largest first; empty when not known
  std::string problem;           // why it could not be asked ("Permission denied"), or empty
};

// The camera nodes under `folder` in index order, leaving out those that give
// no pictures (a camera's metadata node). A node that cannot be opened is
// listed with its problem.
std::vector<CameraDevice> listCameras(const std::filesystem::path& folder = "/dev");

}  // namespace platform::vision
