#pragma once
// The textbook way of finding a page, kept as the yardstick the tracker is
// measured against: ORB features of the picture, each matched to its two
// nearest page features by brute force, the ratio test, and a RANSAC
// homography for the best-matched pages. Every picture on its own: nothing
// is followed from one picture to the next.
#include <memory>
#include <opencv2/features2d.hpp>
#include <vector>

#include "platform/backends/vision/page_finder.hpp"

namespace platform::vision {

class TextbookFinder {
 public:
  TextbookFinder(std::shared_ptr<const PageDatabase> pages, Intrinsics intrinsics);
  void process(const cv::Mat& picture);
  const std::vector<PageTrack>& tracks() const { return tracks_; }
  const std::vector<int>& lost() const { return lost_; }
  void reset() {
    tracks_.clear();
    lost_.clear();
  }

 private:
  std::shared_ptr<const PageDatabase> pages_;
  Intrinsics intrinsics_;
  cv::Ptr<cv::ORB> orb_;
  cv::BFMatcher matcher_{cv::NORM_HAMMING};
  cv::Mat all_, gray_, descriptors_;
  std::vector<int> pageOf_, rowOf_;
  std::vector<std::vector<cv::Point2f>> points_;  // the features' places on each page
  std::vector<cv::KeyPoint> keypoints_;
  std::vector<PageTrack> tracks_;
  std::vector<int> lost_;
};

}  // namespace platform::vision
