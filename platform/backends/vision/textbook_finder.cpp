/*
 * Matches the ORB features of a picture against those of all the book's pages and turns the
 * best-supported matches into page tracks with a homography and a pose. The constructor pools the
 * descriptors of the pages into one matrix, with side tables leading from a pooled row back to its
 * page and point. Each call to process rebuilds the tracks and uses the previous ones only to tell
 * newly found and lost pages apart.
 */
#include "platform/backends/vision/textbook_finder.hpp"

#include <algorithm>
#include <numeric>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace platform::vision {

TextbookFinder::TextbookFinder(std::shared_ptr<const PageDatabase> pages, Intrinsics intrinsics)
    : pages_(std::move(pages)), intrinsics_(std::move(intrinsics)), orb_(cv::ORB::create(1000)) {
  // Each page's own features with OpenCV's default ORB, from the same
  // working picture the tracker's come from.
  const auto& book = pages_->pages();
  points_.resize(book.size());
  for (std::size_t p = 0; p < book.size(); ++p) {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    orb_->detectAndCompute(book[p].gray, cv::noArray(), keypoints, descriptors);
    all_.push_back(descriptors);
    // Row r of all_ must stay in step with entry r of pageOf_ and rowOf_. If page 0 has 900
    // descriptors, pooled row 905 is page 1, point 5.
    for (int r = 0; r < descriptors.rows; ++r) {
      pageOf_.push_back(int(p));
      points_[p].push_back(keypoints[std::size_t(r)].pt);
      rowOf_.push_back(r);
    }
  }
}

void TextbookFinder::process(const cv::Mat& picture) {
  std::vector<int> before;
  for (const PageTrack& t : tracks_) before.push_back(t.page);
  tracks_.clear();
  lost_.clear();
  if (picture.channels() == 3) cv::cvtColor(picture, gray_, cv::COLOR_BGR2GRAY);
  else picture.copyTo(gray_);
  orb_->detectAndCompute(gray_, cv::noArray(), keypoints_, descriptors_);
  const auto& book = pages_->pages();
  std::vector<std::vector<cv::Point2f>> from(book.size()), to(book.size());
  if (!descriptors_.empty() && !all_.empty()) {
    std::vector<std::vector<cv::DMatch>> knn;
    matcher_.knnMatch(descriptors_, all_, knn, 2);
    for (const auto& m : knn) {
      // A match counts only if clearly nearer than the runner-up: distances 30 and 50 pass (30 <
      // 37.5), 40 and 50 do not.
      if (m.size() < 2 || m[0].distance >= 0.75f * m[1].distance) continue;
      const auto page = std::size_t(pageOf_[std::size_t(m[0].trainIdx)]);
      from[page].push_back(points_[page][std::size_t(rowOf_[std::size_t(m[0].trainIdx)])]);
      to[page].push_back(keypoints_[std::size_t(m[0].queryIdx)].pt);
    }
  }
  std::vector<int> order(book.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return from[std::size_t(a)].size() > from[std::size_t(b)].size(); });
  // The two best-matched pages with 15 or more matches, each kept with 15
  // or more RANSAC inliers and a convex outline.
  for (std::size_t i = 0; i < std::min<std::size_t>(2, order.size()); ++i) {
    const auto p = std::size_t(order[i]);
    // The order is by falling match count, so no later page can have enough either.
    if (from[p].size() < 15) break;
    std::vector<unsigned char> mask;
    const cv::Mat h = cv::findHomography(from[p], to[p], cv::RANSAC, 5.0, mask);
    if (h.empty() || cv::countNonZero(mask) < 15) continue;
    PageTrack t;
    t.page = int(p);
    t.homography = cv::Matx33d(h.ptr<double>());
    const auto corners = book[p].corners();
    std::vector<cv::Point2f> outline;
    cv::perspectiveTransform(corners, outline, h);
    if (!cv::isContourConvex(outline)) continue;
    std::copy(outline.begin(), outline.end(), t.corners.begin());
    t.fresh = true;
    t.foundNow = std::find(before.begin(), before.end(), t.page) == before.end();
    // 40 inliers give 0.5; 80 or more give 1.
    t.quality = std::min(1.0f, float(cv::countNonZero(mask)) / 80.0f);
    measurePagePose(book[p], intrinsics_, t);
    tracks_.push_back(std::move(t));
  }
  // A page is lost if the previous picture had it and this one does not.
  for (int p : before)
    if (std::none_of(tracks_.begin(), tracks_.end(), [p](const PageTrack& t) { return t.page == p; }))
      lost_.push_back(p);
}

}  // namespace platform::vision
