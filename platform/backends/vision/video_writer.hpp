#pragma once
// Pictures written as a video file that `--video` plays back: MJPEG in an
// .avi, H.264 in an .mp4 (both through FFmpeg, which reads videos too) or
// an uncompressed YUV4MPEG2 .y4m. The file is written under a temporary name
// beside the one asked for and renamed into place when finished, so an
// older file of that name stays as it was until the new one is whole.
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "platform/backends/vision/camera_source.hpp"

namespace platform::vision {

// Why a video cannot be written to `file` ("is a folder", "the folder x
// does not exist", "a video is written as .avi, .mp4 or .y4m", ...), or
// "" when it can; checked before a run so that nothing starts in vain.
std::string videoFileProblem(const std::filesystem::path& file);

class VideoRecorder {
 public:
  // Starts the video: pictures of `size` at `fps` frames a second. Throws
  // std::runtime_error naming the file when it cannot be written.
  VideoRecorder(const std::filesystem::path& file, cv::Size size, double fps);
  // Removes the temporary file when the video was not finished.
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Appends one 8-bit BGR picture of the video's size; throws
  // std::runtime_error naming the file on another size or a failed write.
  void write(const cv::Mat& bgr);
  // Closes the video and renames it into place; throws std::runtime_error
  // naming the file when that fails (the temporary file is removed then).
  void finish();
  int frames() const { return frames_; }
  // "640x480, 30 frames a second, MJPEG" for messages.
  std::string describe() const;

 private:
  class Sink;
  class FfmpegSink;
  class Y4mSink;
  std::filesystem::path file_, temporary_;
  cv::Size size_;
  double fps_;
  std::unique_ptr<Sink> sink_;
  int frames_ = 0;
  bool finished_ = false;
};

// A camera source that hands on another source's pictures and writes each
// one to a video as it goes. A write that fails stops the recording: the
// error goes to `onError` once (the run goes on), and the video is not put
// in place.
class RecordingSource : public CameraSource {
 public:
  // `fps` 0: the inner source's own rate, else 30.
  RecordingSource(std::unique_ptr<CameraSource> inner, const std::filesystem::path& file, double fps,
                  std::function<void(const std::string&)> onError = {});
  // Finishes the video when finish() was not called and it holds a picture
  // (an error goes to onError, else to standard error); else leaves none.
  ~RecordingSource() override;
  bool read(CameraFrame& frame) override;
  cv::Size size() const override { return inner_->size(); }
  const Intrinsics& intrinsics() const override { return inner_->intrinsics(); }
  std::string describe() const override { return inner_->describe(); }
  bool stills() const override { return inner_->stills(); }
  double framesPerSecond() const override { return inner_->framesPerSecond(); }
  void followPages(const std::vector<PageImage>& pages) override { inner_->followPages(pages); }

  // Closes the video and puts it in place; throws std::runtime_error when
  // that fails or a write failed before.
  void finish();
  const VideoRecorder& recorder() const { return *recorder_; }

 private:
  std::unique_ptr<CameraSource> inner_;
  std::unique_ptr<VideoRecorder> recorder_;
  std::function<void(const std::string&)> onError_;
  std::string failed_;
  bool finished_ = false;
};

}  // namespace platform::vision
