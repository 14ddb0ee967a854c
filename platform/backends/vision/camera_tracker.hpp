#pragma once
// The page tracker that works from a camera source: it finds the running
// scene's page anchors, loads the book's page database, and each frame reads
// a picture, finds and follows the pages in it, writes their poses into the
// anchors and raises found and lost.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/vision/camera_source.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/core/object.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform::vision {

// For overlays: one entry per page of the running scene.
struct PageStatus {
  std::string page;
  bool tracked = false;
  float quality = 0.0f;                  // 0..1
  std::array<cv::Point2f, 4> corners{};  // in the picture; all zero while not tracked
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

class CameraTracker : public PageTracker {
 public:
  CameraTracker(std::unique_ptr<CameraSource> source, TrackerSettings settings = {});

  // Finds the scene's anchors and loads its pages now; throws
  // std::runtime_error naming the page and file when a page cannot load.
  // update() does the same by itself after a scene switch, logging errors.
  void attach(Engine& engine);
  void update(Engine& engine) override;

  const CameraFrame& frame() const { return frame_; }
  const Intrinsics& intrinsics() const { return source_->intrinsics(); }
  std::vector<PageStatus> status() const;
  CameraSource& source() { return *source_; }
  // The source has no further picture (a video's end).
  bool ended() const { return ended_; }
  const PageFinder* finder() const { return finder_.get(); }

 private:
  struct Anchor {
    ObjectRef object;
    PageAnchor* anchor;
  };
  bool anchorsGone() const;

  std::unique_ptr<CameraSource> source_;
  TrackerSettings settings_;
  CameraFrame frame_, pending_;
  bool ended_ = false;
  bool havePending_ = false;
  std::string scene_;
  bool attached_ = false;
  std::vector<Anchor> anchors_;       // by page index of the database
  std::vector<std::string> names_;    // page names, same order
  std::map<std::string, std::shared_ptr<const PageDatabase>> books_;
  std::unique_ptr<PageFinder> finder_;
};

}  // namespace platform::vision
