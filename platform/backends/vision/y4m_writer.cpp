/*
 * Turns BGR pictures into a 4:2:0 clip: the constructor opens the file and writes the text header,
 * then write() converts each picture and appends it behind a frame marker. A null `out_` means
 * closed: write() then throws and close() does nothing. Call close() to learn of a failed ending,
 * as the destructor discards that result.
 */
#include "platform/backends/vision/y4m_writer.hpp"

#include <fmt/format.h>

#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace platform::vision {

Y4mWriter::Y4mWriter(const std::filesystem::path& file, cv::Size size, int fps) : file_(file), size_(size) {
  // Chroma is halved both ways, so sides must be even; checking before fopen leaves an existing
  // file untouched.
  if (size.width <= 0 || size.height <= 0 || size.width % 2 || size.height % 2)
    throw std::runtime_error(fmt::format("{}: a .y4m clip needs an even width and height, not {}x{}", file.string(),
                                         size.width, size.height));
  if (fps <= 0) throw std::runtime_error(fmt::format("{}: {} frames a second is not above 0", file.string(), fps));
  out_ = std::fopen(file.c_str(), "wb");
  if (!out_) throw std::runtime_error(fmt::format("{}: cannot be written", file.string()));
  // C420jpeg: 4:2:0 with the chroma sited between the luma samples, which
  // is what cv::COLOR_BGR2YUV_I420 produces; full-range BT.601.
  const std::string header = fmt::format("YUV4MPEG2 W{} H{} F{}:1 Ip A1:1 C420jpeg\n", size.width, size.height, fps);
  if (std::fwrite(header.data(), 1, header.size(), out_) != header.size()) {
    // The destructor does not run when a constructor throws.
    std::fclose(out_);
    out_ = nullptr;
    throw std::runtime_error(fmt::format("{}: cannot be written", file.string()));
  }
}

Y4mWriter::~Y4mWriter() {
  if (out_) std::fclose(out_);
}

void Y4mWriter::write(const cv::Mat& bgr) {
  if (!out_) throw std::runtime_error(fmt::format("{}: the clip is closed", file_.string()));
  if (bgr.size() != size_ || bgr.type() != CV_8UC3)
    throw std::runtime_error(fmt::format("{}: frame {} is {}x{} ({} channels), the clip is {}x{} BGR", file_.string(),
                                         frames_, bgr.cols, bgr.rows, bgr.channels(), size_.width, size_.height));
  cv::cvtColor(bgr, yuv_, cv::COLOR_BGR2YUV_I420);
  static constexpr char kFrame[] = "FRAME\n";
  // The planes are stacked in one single-channel picture: 640x480 gives 720 rows of 640, 460800
  // bytes.
  const auto bytes = yuv_.total() * yuv_.elemSize();
  // The marker goes without its terminating null; flushing makes buffered write errors show at
  // this frame.
  if (std::fwrite(kFrame, 1, sizeof kFrame - 1, out_) != sizeof kFrame - 1 ||
      std::fwrite(yuv_.data, 1, bytes, out_) != bytes || std::fflush(out_) != 0)
    throw std::runtime_error(fmt::format("{}: frame {} could not be written", file_.string(), frames_));
  ++frames_;
}

void Y4mWriter::close() {
  if (!out_) return;
  const int result = std::fclose(out_);
  // Cleared before the throw, so the destructor cannot close it again.
  out_ = nullptr;
  if (result != 0) throw std::runtime_error(fmt::format("{}: the clip could not be written in full", file_.string()));
}

}  // namespace platform::vision
