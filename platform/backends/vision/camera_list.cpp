/*
 * Lists the V4L2 nodes in a folder that can give pictures, with the name and frame sizes the
 * driver reports. listCameras filters by file name, then opens each node and asks for its
 * capabilities, and passes capture nodes to frameSizes. A node that cannot be opened or does not
 * answer stays in the list with the reason, while one that answers but captures no video is
 * dropped.
 */
#include "platform/backends/vision/camera_list.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform::vision {

namespace {

// An ioctl that a signal may interrupt.
int ask(int fd, unsigned long request, void* arg) {
  int r = 0;
  do r = ::ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

// The driver's field has a fixed size; strnlen stops at its end even if no zero byte does.
std::string text(const __u8* bytes, std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(bytes);
  return std::string(begin, strnlen(begin, size));
}

// The sizes a capture node offers in any of its formats; a stepwise range
// gives its largest and smallest.
std::vector<cv::Size> frameSizes(int fd) {
  std::vector<cv::Size> sizes;
  v4l2_fmtdesc format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The driver ends a list by failing for the first index past it. The limits of 64 and 256 end
  // the loops even if it never does.
  for (format.index = 0; format.index < 64 && ask(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = format.pixelformat;
    for (size.index = 0; size.index < 256 && ask(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        sizes.emplace_back(int(size.discrete.width), int(size.discrete.height));
      } else {
        sizes.emplace_back(int(size.stepwise.max_width), int(size.stepwise.max_height));
        sizes.emplace_back(int(size.stepwise.min_width), int(size.stepwise.min_height));
        // A range is described by a single entry, so there is no next index to ask for.
        break;
      }
    }
  }
  // Ties in area go by width, so equal sizes end up side by side, as std::unique needs.
  std::sort(sizes.begin(), sizes.end(), [](const cv::Size& a, const cv::Size& b) {
    return a.area() != b.area() ? a.area() > b.area() : a.width > b.width;
  });
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace

std::vector<CameraDevice> listCameras(const std::filesystem::path& folder) {
  std::vector<CameraDevice> found;
  std::error_code ec;
  // With `ec` given, a folder that cannot be opened yields an empty list and no exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("video") || name.size() == 5) continue;
    int index = -1;
    const char* end = name.data() + name.size();
    // The rest of the name must be a number in full: "video10" gives 10, "video1x" is skipped.
    if (auto [p, e] = std::from_chars(name.data() + 5, end, index); e != std::errc() || p != end) continue;
    std::error_code kind;
    if (!entry.is_character_file(kind)) continue;
    CameraDevice device;
    device.index = index;
    device.node = entry.path();
    // Non-blocking: asking a busy camera for its capabilities must not wait.
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      device.problem = std::strerror(errno);
      found.push_back(std::move(device));
      continue;
    }
    v4l2_capability caps{};
    if (ask(fd, VIDIOC_QUERYCAP, &caps) == 0) {
      // `capabilities` covers the whole device, `device_caps` this node alone, which is what tells
      // a camera's metadata node from its capture node.
      const __u32 what = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
      if (!(what & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) {
        ::close(fd);
        continue;  // a metadata or output node: no pictures from it
      }
      device.name = text(caps.card, sizeof caps.card);
      device.sizes = frameSizes(fd);
    } else {
      // errno is read before close, which could change it.
      device.problem = std::string("not a camera the V4L2 driver answers for (") + std::strerror(errno) + ")";
    }
    ::close(fd);
    found.push_back(std::move(device));
  }
  // A folder is listed in no set order; sorting by number puts video2 before video10.
  std::sort(found.begin(), found.end(), [](const CameraDevice& a, const CameraDevice& b) { return a.index < b.index; });
  return found;
}

}  // namespace platform::vision
