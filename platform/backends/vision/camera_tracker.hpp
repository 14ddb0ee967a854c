#pragma once
// The page tracker that works from a camera source: it finds the running
// scene's page anchors, loads the book's page database, and each frame reads
// a picture, finds and follows the pages in it, writes their poses into the
// anchors and raises found and lost.
#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/vision/camera_source.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/core/object.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform::vision {

// For overlays: one entry per page of the running scene.
struct PageStatus {
  static constexpr int kMostPoints = 64;
  std::string page;
  bool tracked = false;
  float quality = 0.0f;                  // 0..1
  std::array<cv::Point2f, 4> corners{};  // in the picture; all zero while not tracked
  // The points the page is followed by (those its outline was last fit to),
  // in the picture: the first pointCount of `points`.
  int pointCount = 0;
  std::array<cv::Point2f, kMostPoints> points{};
};

// A page's pose from OpenCV camera axes (x right, y down, z forward; page x
// right, y down its face) to the engine's (x right, y up, z forward; page x
// right, y out of its face towards the camera, z up the page).
void toEnginePose(const cv::Matx33d& rotation, const cv::Vec3d& translation, Vec3& position, Quat& orientation);

// The pages of the running scene: one per page name its anchors use, in
// scene order, with the image file under the content's pages/<book>/ and
// the anchor's size as the printed width. Throws std::runtime_error when a
// page name would lead out of the content folder or there is no content.
std::vector<PageImage> scenePages(Engine& engine);

// Where detection runs (see docs/tracking.md, "When results apply").
enum class Detection {
  InFrame,    // in the tracker phase of the frame that reads the picture
  NextFrame,  // on a worker thread; the results apply in the next frame's tracker phase, which waits for them
  Background, // on a worker thread; the results apply in the first frame after it is done, which never waits;
              // pictures read while it works are shown but not looked at
};

class CameraTracker : public PageTracker {
 public:
  CameraTracker(std::unique_ptr<CameraSource> source, TrackerSettings settings = {},
                Detection detection = Detection::InFrame);
  ~CameraTracker() override;
  CameraTracker(const CameraTracker&) = delete;
  CameraTracker& operator=(const CameraTracker&) = delete;

  // Finds the scene's anchors and loads its pages now; throws
  // std::runtime_error naming the page and file when a page cannot load.
  // update() does the same by itself after a scene switch, logging errors.
  void attach(Engine& engine);
  void update(Engine& engine) override;

  const CameraFrame& frame() const { return frame_; }
  const Intrinsics& intrinsics() const { return source_->intrinsics(); }
  std::vector<PageStatus> status() const;
  // The same into `out`, reusing its room: nothing is allocated from one
  // frame to the next (an overlay calls it every frame).
  void status(std::vector<PageStatus>& out) const;
  CameraSource& source() { return *source_; }
  // The source has no further picture (a video's end) and the results of
  // its last picture have been applied.
  bool ended() const { return ended_ && !awaiting_; }
  // Only while detection runs in the frame.
  const PageFinder* finder() const { return detection_ == Detection::InFrame ? finder_.get() : nullptr; }
  Detection detection() const { return detection_; }

 private:
  struct Anchor {
    ObjectRef object;
    PageAnchor* anchor;
  };
  // What the engine needs of a followed page, without its points: copied
  // from the worker without allocating.
  struct Seen {
    int page = -1;
    bool foundNow = false, fresh = false;
    float quality = 0.0f;
    int inliers = 0;
    std::array<cv::Point2f, 4> corners{};
    cv::Matx33d rotation;
    cv::Vec3d translation;
    int pointCount = 0;
    std::array<cv::Point2f, PageStatus::kMostPoints> points{};
  };
  bool anchorsGone() const;
  // The finder's tracks and lost pages (lost pages add up until applied).
  void takeResults(std::vector<Seen>& seen, std::vector<int>& lost) const;
  void apply(Engine& engine);      // seen_ and lost_ into the anchors, and their records into the trace
  void settle();                   // waits for the worker's picture, dropping its results
  void work();                     // the worker thread

  std::unique_ptr<CameraSource> source_;
  TrackerSettings settings_;
  CameraFrame frame_, pending_;
  bool ended_ = false;
  bool awaiting_ = false;  // a picture was handed to the worker and its results are not applied yet
  bool havePending_ = false;
  std::string scene_;
  bool attached_ = false;
  std::vector<Anchor> anchors_;       // by page index of the database
  std::vector<std::string> names_;    // page names, same order
  std::map<std::string, std::shared_ptr<const PageDatabase>> books_;
  std::unique_ptr<PageFinder> finder_;
  std::vector<Seen> seen_;
  std::vector<int> lost_;
  std::uint64_t seenPicture_ = 0;  // the picture seen_ and lost_ come from (CameraFrame::index)
  // The worker (NextFrame and Background): it owns finder_ while busy_.
  Detection detection_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  cv::Mat job_;
  std::uint64_t jobPicture_ = 0;
  std::vector<Seen> doneSeen_;  // the worker's results, handed over under mutex_
  std::vector<int> doneLost_;
  bool busy_ = false, ready_ = false, stop_ = false;
};

}  // namespace platform::vision
