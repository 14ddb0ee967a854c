/*
 * Records pictures into a temporary file beside the wanted one, which takes the final name only
 * after the encoder has closed without an error. The recorder checks path and frame rate, picks a
 * sink by the extension and refuses pictures of another size or type. A wrapping camera source
 * hands each picture on to its caller and records it on the way, so a failed write ends the
 * recording but not the reading. Destroying an unfinished recorder discards its temporary file,
 * while destroying the wrapping source first tries to finish a video that has pictures and no
 * failure.
 */
#include "platform/backends/vision/video_writer.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <opencv2/videoio.hpp>
#include <stdexcept>

#include "platform/backends/vision/sources.hpp"
#include "platform/backends/vision/y4m_writer.hpp"

namespace platform::vision {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  // The character goes in as unsigned because tolower is undefined for negative values, which
  // bytes beyond ASCII can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

// An empty string means no problem was found. The answer holds for the moment of asking only, so
// opening or renaming can still fail later.
std::string videoFileProblem(const fs::path& file) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) return fmt::format("{} is a folder", file.string());
  const std::string ext = lowerExtension(file);
  if (ext != ".avi" && ext != ".mp4" && ext != ".y4m")
    return fmt::format("a video is written as .avi (MJPEG), .mp4 (H.264) or .y4m (uncompressed), not '{}'",
                       ext.empty() ? file.filename().string() : ext);
  // A bare name such as "out.avi" has an empty parent path, which stands for the current folder.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) return fmt::format("the folder {} does not exist", folder.string());
  // The folder's permission is what counts, since creating the temporary file and renaming it both
  // change the folder.
  if (::access(folder.c_str(), W_OK) != 0) return fmt::format("the folder {} cannot be written", folder.string());
  if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) return fmt::format("{} is not an ordinary file", file.string());
  return "";
}

// Closing is a step of its own, apart from the destructor, so that a failure at the end can be
// thrown to the caller.
class VideoRecorder::Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const cv::Mat& bgr) = 0;
  virtual void close() = 0;
  virtual const char* kind() const = 0;
};

// Through FFmpeg (the library that reads it back): each picture a JPEG in
// an AVI container, or H.264 in MP4 (a tenth of the size, each picture
// coded from the one before). OpenCV's own MJPEG writer leaves the last
// block of some pictures undecodable, and is three times the size.
class VideoRecorder::FfmpegSink : public Sink {
 public:
  FfmpegSink(const fs::path& file, cv::Size size, double fps, bool h264) : file_(file), h264_(h264) {
    quietOpenCv();
    const int fourcc = h264 ? cv::VideoWriter::fourcc('a', 'v', 'c', '1') : cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
    // An exception from opening is handled like a plain refusal: isOpened below reports both with
    // one message.
    try {
      writer_.open(file.string(), cv::CAP_FFMPEG, fourcc, fps, size);
    } catch (const cv::Exception&) {
    }
    if (!writer_.isOpened())
      throw std::runtime_error(file.string() + (h264 ? ": cannot be written (no H.264 encoder? .avi needs none)"
                                                     : ": cannot be written"));
  }
  void write(const cv::Mat& bgr) override { writer_.write(bgr); }
  void close() override {
    writer_.release();
    // OpenCV's writer reports no failed write: a file cut short shows in its size.
    std::error_code ec;
    // On an error file_size returns the largest possible value, not zero, so ec has to be tested
    // too.
    if (fs::file_size(file_, ec) == 0 || ec)
      throw std::runtime_error(file_.string() + ": the video could not be written in full");
  }
  const char* kind() const override { return h264_ ? "H.264" : "MJPEG"; }

 private:
  fs::path file_;
  bool h264_;
  cv::VideoWriter writer_;
};

class VideoRecorder::Y4mSink : public Sink {
 public:
  // The rate is rounded to a whole number of at least 1: 29.97 becomes 30, and 0.4 becomes 1.
  Y4mSink(const fs::path& file, cv::Size size, double fps)
      : writer_(file, size, std::max(1, static_cast<int>(std::lround(fps)))) {}
  void write(const cv::Mat& bgr) override { writer_.write(bgr); }
  void close() override { writer_.close(); }
  const char* kind() const override { return "uncompressed 4:2:0"; }

 private:
  Y4mWriter writer_;
};

VideoRecorder::VideoRecorder(const fs::path& file, cv::Size size, double fps) : file_(file), size_(size), fps_(fps) {
  if (const std::string problem = videoFileProblem(file); !problem.empty())
    throw std::runtime_error(file.string() + ": " + problem);
  // Written as a negated range so that NaN, which fails every comparison, is refused as well.
  if (!(fps > 0 && fps <= 1000))
    throw std::runtime_error(fmt::format("{}: {} frames a second is not from 1 to 1000", file.string(), fps));
  // Beside the file, so that the rename stays on one file system; the
  // extension kept, since OpenCV picks the container by it.
  temporary_ = file.parent_path() / fmt::format(".{}.{}.part{}", file.stem().string(), ::getpid(),
                                                file.extension().string());
  if (lowerExtension(file) == ".y4m")
    sink_ = std::make_unique<Y4mSink>(temporary_, size, fps);
  else
    sink_ = std::make_unique<FfmpegSink>(temporary_, size, fps, lowerExtension(file) == ".mp4");
}

// The sink goes first so that its file is closed before being removed. After finish, even one that
// threw, there is nothing left to remove.
VideoRecorder::~VideoRecorder() {
  if (finished_) return;
  sink_.reset();
  std::error_code ec;
  fs::remove(temporary_, ec);
}

void VideoRecorder::write(const cv::Mat& bgr) {
  if (finished_) throw std::runtime_error(file_.string() + ": the video is finished");
  if (bgr.size() != size_ || bgr.type() != CV_8UC3)
    throw std::runtime_error(fmt::format("{}: picture {} is {}x{} ({} channels), the video is {}x{} BGR",
                                         file_.string(), frames_, bgr.cols, bgr.rows, bgr.channels(), size_.width,
                                         size_.height));
  sink_->write(bgr);
  ++frames_;
}

void VideoRecorder::finish() {
  if (finished_) return;
  // Set before closing, so a failed finish is not tried again. Each way out below either renames
  // the temporary file or tries to remove it.
  finished_ = true;
  std::error_code ec;
  try {
    sink_->close();
  } catch (...) {
    fs::remove(temporary_, ec);
    throw;
  }
  // On POSIX the rename replaces an existing video in one step, so an earlier recording stays
  // whole until this point.
  fs::rename(temporary_, file_, ec);
  if (ec) {
    // The reason is copied out first because the removal below overwrites ec.
    const std::string why = ec.message();
    fs::remove(temporary_, ec);
    throw std::runtime_error(fmt::format("{}: the video could not be put in place ({})", file_.string(), why));
  }
}

std::string VideoRecorder::describe() const {
  return fmt::format("{}x{}, {:g} frames a second, {}", size_.width, size_.height, fps_, sink_->kind());
}

RecordingSource::RecordingSource(std::unique_ptr<CameraSource> inner, const fs::path& file, double fps,
                                 std::function<void(const std::string&)> onError)
    : inner_(std::move(inner)), onError_(std::move(onError)) {
  // A rate of zero or less means the source's own, or 30 if the source gives none.
  if (fps <= 0) fps = inner_->framesPerSecond() > 0 ? inner_->framesPerSecond() : 30.0;
  recorder_ = std::make_unique<VideoRecorder>(file, inner_->size(), fps);
}

RecordingSource::~RecordingSource() {
  // A run that stopped before its first picture (bad input found after the
  // source opened) leaves no video behind, and an old one as it was.
  if (finished_ || !failed_.empty() || recorder_->frames() == 0) return;
  // An exception leaving a destructor would end the program, so the failure goes to the handler or
  // to standard error.
  try {
    finish();
  } catch (const std::exception& e) {
    if (onError_)
      onError_(e.what());
    else
      std::cerr << "error: " << e.what() << '\n';
  }
}

bool RecordingSource::read(CameraFrame& frame) {
  if (!inner_->read(frame)) return false;
  if (failed_.empty() && !finished_) {
    try {
      recorder_->write(frame.image);
    } catch (const std::exception& e) {
      // A non-empty failed_ keeps later reads from writing again and makes finish throw. The
      // caller still gets this picture.
      failed_ = e.what();
      if (onError_) onError_(failed_ + "; recording stopped");
    }
  }
  return true;
}

// Throws at most once: a second call returns quietly, even after a failure.
void RecordingSource::finish() {
  if (finished_) return;
  finished_ = true;
  if (!failed_.empty()) {
    recorder_.reset();  // removes the temporary file
    throw std::runtime_error(failed_ + " (nothing was put in place)");
  }
  recorder_->finish();
}

}  // namespace platform::vision
