#pragma once
// Finding and following pages in a stream of pictures, without the engine:
// the candidate step over the page database, the geometric check, the pose,
// and optical flow from one picture to the next.
#include <array>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

#include "platform/backends/vision/camera_source.hpp"
#include "platform/backends/vision/page_database.hpp"

namespace platform::vision {

struct TrackerSettings {
  int lostAfter = 8;         // pictures in a row a page fails to verify before it is lost
  int maxPages = 20;         // pages followed at once
  int recheckEvery = 10;     // pictures between checks of a followed page against its features
  int searchEvery = 3;       // while pages are followed, look for new ones every this many pictures
                             // (every recheckEvery once maxPages are followed)
  int frameFeatures = 1000;  // ORB features per 640x480 picture, more in proportion for a larger one
  int minInliers = 15;       // homography inliers before a page counts as found
  int maxCandidates = 4;     // pages checked per search
  bool stills = false;       // pictures that need not follow from one another: nothing is followed from the
                             // last picture, and a page not found in a picture is lost at it (lostAfter is 1)
};

// One followed page.
struct PageTrack {
  int page = -1;              // index into the database
  bool foundNow = false;      // found in this picture
  bool fresh = false;         // its pose was measured in this picture
  int failing = 0;            // pictures in a row it failed to verify
  int sinceCheck = 0;         // pictures since its last check against its features
  int checkedPoints = 0;      // points at the last check
  float quality = 0.0f;       // 0..1
  int inliers = 0;            // point pairs the last homography was fit to
  float moved = 1e9f;         // how far its points moved from the last picture, median, pixels
  cv::Matx33d homography;     // working-picture pixels of the page to picture pixels
  std::array<cv::Point2f, 4> corners{};  // in the picture, clockwise from the page's top left
  cv::Matx33d rotation = cv::Matx33d::eye();  // page to camera, OpenCV camera axes
  cv::Vec3d translation{0, 0, 0};             // page centre, scene units
  std::vector<cv::Point2f> pagePoints, points;  // followed points: on the page and in the picture
};

// The pose of a page from its outline's four corners (`track.corners`):
// `track.rotation` and `track.translation`, kept as they were when the
// corners give none.
void measurePagePose(const PageFeatures& page, const Intrinsics& intrinsics, PageTrack& track);

class PageFinder {
 public:
  PageFinder(std::shared_ptr<const PageDatabase> pages, Intrinsics intrinsics, TrackerSettings settings = {});

  // Works on the next picture (8-bit, grey or BGR).
  void process(const cv::Mat& picture);
  const std::vector<PageTrack>& tracks() const { return tracks_; }
  // Pages lost in the last picture.
  const std::vector<int>& lost() const { return lost_; }
  const PageDatabase& pages() const { return *pages_; }
  const Intrinsics& intrinsics() const { return intrinsics_; }
  const TrackerSettings& settings() const { return settings_; }
  void reset();

 private:
  void findFeatures();
  bool verify(int page, PageTrack& track);
  bool refine(const PageFeatures& page, PageTrack& track);  // false when the outline could not be fit again
  const std::vector<cv::Point2f>& refinePoints(const PageFeatures& page);
  bool adopt(PageTrack& track, const cv::Mat& homography, const PageFeatures& page,
             const std::vector<cv::Point2f>& pagePoints, const std::vector<cv::Point2f>& picturePoints);
  void follow(PageTrack& track);

  std::shared_ptr<const PageDatabase> pages_;
  Intrinsics intrinsics_;
  TrackerSettings settings_;
  cv::Ptr<cv::ORB> orb_;
  std::vector<PageTrack> tracks_;
  std::vector<int> lost_;
  cv::Mat gray_, warped_;
  std::vector<cv::Mat> pyramid_, previous_;
  std::vector<cv::KeyPoint> keypoints_;
  cv::Mat descriptors_;
  bool featuresReady_ = false;
  std::uint64_t count_ = 0;
  // Reused between pictures, so following allocates little.
  std::vector<int> votes_, order_;
  std::vector<PageDatabase::Match> matches_;
  std::vector<cv::Point2f> from_, to_, back_;
  std::vector<unsigned char> status_, mask_;
  std::vector<float> error_, moves_;
  std::vector<std::vector<cv::Point2f>> refinePoints_;  // by page, made when a page is first refined
};

}  // namespace platform::vision
