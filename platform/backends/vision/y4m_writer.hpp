#pragma once
// Camera pictures written as a YUV4MPEG2 clip (.y4m, 4:2:0): the uncompressed
// format browsers' fake cameras play, so a browser test sees the same
// pictures the native tracker saw.
#include <cstdio>
#include <filesystem>
#include <opencv2/core.hpp>


namespace platform::vision {

class Y4mWriter {
 public:
  // Starts the clip: pictures of `size` (even width and height) at `fps`
  // frames a second. Throws std::runtime_error naming the file when it
  // cannot be written or the size is odd.
  Y4mWriter(const std::filesystem::path& file, cv::Size size, int fps);
  ~Y4mWriter();
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  // Appends one 8-bit BGR picture of the clip's size. Throws
  // std::runtime_error on another size or a failed write.
  void write(const cv::Mat& bgr);
  // Closes the clip; throws std::runtime_error naming the file when the
  // last of it could not be written.
  void close();
  int frames() const { return frames_; }

 private:
  std::filesystem::path file_;
  std::FILE* out_ = nullptr;
  cv::Size size_;
  cv::Mat yuv_;
  int frames_ = 0;
};

}  // namespace platform::vision
