// Where there are no camera device nodes to ask (the web build, whose browser
// chooses the camera itself), the list is empty.
#include "platform/backends/vision/camera_list.hpp"

namespace platform::vision {

std::vector<CameraDevice> listCameras(const std::filesystem::path&) { return {}; }

}  // namespace platform::vision
