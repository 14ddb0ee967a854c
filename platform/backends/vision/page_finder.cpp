#include "platform/backends/vision/page_finder.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace platform::vision {

namespace {

// Following: an 11x11 window follows as well as 15x15 at half the work.
const cv::Size kFlowWindow(11, 11);
constexpr int kFlowLevels = 3;
constexpr float kSmallMove = 2.0f;  // pixels a picture: below it, the flow's two finest levels suffice
// Points a page is followed by, spread over it. 32 follow as well as 64
// (same pages found, corner error a little lower on the hard camera) at a
// quarter less time while 20 pages are followed.
constexpr int kFollowPoints = 32;
// Points a found page's outline is refined by.
constexpr int kRefinePoints = 96;

// At most kFollowPoints of a checked page's points, taken in turn from the
// cells of a 4x4 grid over the page, so they stay spread: optical flow costs
// per point, and a homography needs few.
void thin(const PageFeatures& page, PageTrack& t) {
  if (t.points.size() <= std::size_t(kFollowPoints)) return;
  std::array<std::vector<std::size_t>, 16> cells;
  for (std::size_t i = 0; i < t.pagePoints.size(); ++i) {
    const int cx = std::clamp(int(4 * t.pagePoints[i].x / std::max(1, page.imageSize.width)), 0, 3);
    const int cy = std::clamp(int(4 * t.pagePoints[i].y / std::max(1, page.imageSize.height)), 0, 3);
    cells[std::size_t(cy * 4 + cx)].push_back(i);
  }
  std::vector<cv::Point2f> pagePoints, points;
  for (std::size_t round = 0; int(points.size()) < kFollowPoints; ++round)
    for (const auto& cell : cells)
      if (round < cell.size() && int(points.size()) < kFollowPoints) {
        pagePoints.push_back(t.pagePoints[cell[round]]);
        points.push_back(t.points[cell[round]]);
      }
  t.pagePoints = std::move(pagePoints);
  t.points = std::move(points);
}

// A page's outline that a real page could make: convex, not tiny, no side
// squashed to nothing.
bool plausible(const std::array<cv::Point2f, 4>& c, cv::Size picture) {
  std::vector<cv::Point2f> quad(c.begin(), c.end());
  if (!cv::isContourConvex(quad)) return false;
  const double area = cv::contourArea(quad);
  if (area < 0.002 * picture.area()) return false;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f d = c[(i + 1) % 4] - c[i];
    if (std::hypot(d.x, d.y) < 10.0) return false;
  }
  // Opposite sides within a factor of 8: more would mean a tilt far past 80 degrees.
  for (int i = 0; i < 2; ++i) {
    const cv::Point2f a = c[i + 1] - c[i], b = c[(i + 3) % 4] - c[i + 2];
    const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
    if (la > 8 * lb || lb > 8 * la) return false;
  }
  return true;
}

// A match's turn: its picture corner's orientation less its page corner's,
// in kTurnBins steps. The corners of a page turned in the picture turn
// alike, give or take what tilt does to them.
constexpr int kTurnBins = 12;   // 30 degrees each
constexpr int kTurnReach = 2;   // steps either side of the most common turn a match may lie: 150 degrees in all
int turnBin(float picture, float page) {
  const float d = std::fmod(picture - page + 720.0f, 360.0f);
  return std::clamp(int(d * (kTurnBins / 360.0f)), 0, kTurnBins - 1);
}
int turnGap(int a, int b) {
  const int d = std::abs(a - b);
  return std::min(d, kTurnBins - d);
}

std::array<cv::Point2f, 4> project(const cv::Matx33d& h, const PageFeatures& page) {
  std::array<cv::Point2f, 4> out;
  const auto corners = page.corners();
  for (int i = 0; i < 4; ++i) {
    const cv::Vec3d p = h * cv::Vec3d(corners[i].x, corners[i].y, 1.0);
    out[i] = cv::Point2f(float(p[0] / p[2]), float(p[1] / p[2]));
  }
  return out;
}

}  // namespace

PageFinder::PageFinder(std::shared_ptr<const PageDatabase> pages, Intrinsics intrinsics, TrackerSettings settings)
    : pages_(std::move(pages)), intrinsics_(std::move(intrinsics)), settings_(settings) {
  orb_ = makePictureOrb(settings_.frameFeatures);
  // FAST's own score ranks the picture's corners in place of the Harris
  // measure: a millisecond less a picture, and on the hard camera as many
  // pages found or more (docs/tracking.md, "Choices measured").
  orb_->setScoreType(cv::ORB::FAST_SCORE);
}

void PageFinder::reset() {
  tracks_.clear();
  lost_.clear();
  previous_.clear();
}

void PageFinder::process(const cv::Mat& picture) {
  lost_.clear();
  ++count_;
  featuresReady_ = false;
  if (picture.channels() == 3) cv::cvtColor(picture, gray_, cv::COLOR_BGR2GRAY);
  else if (picture.channels() == 4) cv::cvtColor(picture, gray_, cv::COLOR_BGRA2GRAY);
  else picture.copyTo(gray_);
  if (!previous_.empty() && previous_.front().size() != gray_.size()) reset();
  if (settings_.stills) previous_.clear();  // nothing to follow from: every page is checked afresh
  // frameFeatures is per 640x480: a larger picture gets more.
  const int features = int(std::lround(settings_.frameFeatures * std::max(1.0, gray_.size().area() / (640.0 * 480.0))));
  if (orb_->getMaxFeatures() != features) orb_->setMaxFeatures(features);
  // The flow pyramid is only needed while pages are followed.
  const auto buildPyramid = [&] {
    cv::buildOpticalFlowPyramid(gray_, pyramid_, kFlowWindow, kFlowLevels, true, cv::BORDER_REFLECT_101,
                                cv::BORDER_CONSTANT, false);
  };
  const bool following = !tracks_.empty() && !previous_.empty();
  if (following) buildPyramid();

  bool needCheck = false;
  for (PageTrack& t : tracks_) {
    t.foundNow = false;
    t.fresh = false;
    ++t.sinceCheck;
    if (!previous_.empty()) follow(t);
    needCheck = needCheck || !t.fresh;
  }
  // Searches and regular checks share one set of features, every few
  // pictures; a page whose flow failed is checked at once. A page that
  // failed a check and is not checked again in this picture has not
  // verified in it either.
  // With every place taken (and no page failing) nothing new can be found:
  // the regular check of a page that follows well then draws the page into
  // the picture and pulls its points onto it (refine) instead of needing
  // the picture's features. A page that fails it is checked against its
  // features on the next search picture.
  const bool full = int(tracks_.size()) >= settings_.maxPages &&
                    std::none_of(tracks_.begin(), tracks_.end(), [](const PageTrack& t) { return t.failing > 0; });
  const bool search = !full && (tracks_.empty() || settings_.stills ||
                                 count_ % std::uint64_t(std::max(1, settings_.searchEvery)) == 0);
  if (search || needCheck) findFeatures();
  for (PageTrack& t : tracks_) {
    const bool regular =
        t.sinceCheck >= settings_.recheckEvery || t.points.size() * 2 < std::size_t(t.checkedPoints);
    const bool due = (search || needCheck) && (!t.fresh || t.failing > 0 || regular);
    if (!due && full && regular && t.fresh) {
      const PageFeatures& pf = pages_->pages()[std::size_t(t.page)];
      if (refine(pf, t)) {
        thin(pf, t);
        t.checkedPoints = int(t.points.size());
        t.sinceCheck = 0;
      } else {
        ++t.failing;
      }
      continue;
    }
    if (!due) {
      if (t.failing > 0) ++t.failing;
      continue;
    }
    PageTrack checked;
    if (verify(t.page, checked)) {
      checked.page = t.page;
      t = std::move(checked);
      t.fresh = true;
    } else {
      ++t.failing;
    }
  }
  for (auto it = tracks_.begin(); it != tracks_.end();) {
    if (it->failing >= (settings_.stills ? 1 : settings_.lostAfter)) {
      lost_.push_back(it->page);
      it = tracks_.erase(it);
    } else {
      ++it;
    }
  }
  // New pages: the index names candidates, the geometric check decides.
  if ((search || needCheck) && int(tracks_.size()) < settings_.maxPages && !votes_.empty()) {
    for (const PageTrack& t : tracks_) votes_[std::size_t(t.page)] = 0;
    for (int p : lost_) votes_[std::size_t(p)] = 0;
    order_.resize(votes_.size());
    std::iota(order_.begin(), order_.end(), 0);
    const int count = std::min<int>(settings_.maxCandidates, int(order_.size()));
    std::partial_sort(order_.begin(), order_.begin() + count, order_.end(), [&](int a, int b) {
      return votes_[std::size_t(a)] > votes_[std::size_t(b)] || (votes_[std::size_t(a)] == votes_[std::size_t(b)] && a < b);
    });
    for (int i = 0; i < count && int(tracks_.size()) < settings_.maxPages; ++i) {
      const int p = order_[std::size_t(i)];
      if (votes_[std::size_t(p)] < settings_.minInliers) break;
      PageTrack t;
      if (!verify(p, t)) continue;
      t.page = p;
      t.foundNow = true;
      t.fresh = true;
      tracks_.push_back(std::move(t));
    }
  }
  for (PageTrack& t : tracks_)
    if (t.fresh) measurePagePose(pages_->pages()[std::size_t(t.page)], intrinsics_, t);
  if (tracks_.empty()) {
    previous_.clear();
    return;
  }
  if (settings_.stills) return;
  if (!following) buildPyramid();
  std::swap(previous_, pyramid_);
}

void PageFinder::findFeatures() {
  if (featuresReady_) return;
  orb_->detectAndCompute(gray_, cv::noArray(), keypoints_, descriptors_);
  pages_->match(descriptors_, votes_, matches_);
  featuresReady_ = true;
}

// Takes homography `h` for `t` when it draws a page that could be there: its
// outline, and the point pairs RANSAC kept (mask_) as the page's points.
bool PageFinder::adopt(PageTrack& t, const cv::Mat& h, const PageFeatures& page,
                       const std::vector<cv::Point2f>& pagePts, const std::vector<cv::Point2f>& picturePts) {
  const cv::Matx33d hm(h.ptr<double>());
  const auto corners = project(hm, page);
  if (!plausible(corners, gray_.size())) return false;
  t.homography = hm;
  t.corners = corners;
  t.pagePoints.clear();
  t.points.clear();
  for (std::size_t i = 0; i < pagePts.size(); ++i)
    if (mask_[i]) {
      t.pagePoints.push_back(pagePts[i]);
      t.points.push_back(picturePts[i]);
    }
  return true;
}

bool PageFinder::verify(int page, PageTrack& track) {
  findFeatures();
  const PageFeatures& pf = pages_->pages()[std::size_t(page)];
  // Only matches near the most common turn go to the homography: a
  // candidate with too few of them is given up before it, and the others
  // would only be its outliers.
  const auto turnOf = [&](std::size_t q) {
    return turnBin(keypoints_[q].angle, pf.keypoints[std::size_t(matches_[q].row)].angle);
  };
  std::array<int, kTurnBins> turns{};
  for (std::size_t q = 0; q < matches_.size(); ++q)
    if (matches_[q].page == page) ++turns[std::size_t(turnOf(q))];
  int turn = 0, agreeing = -1;
  for (int b = 0; b < kTurnBins; ++b) {
    int n = 0;
    for (int k = -kTurnReach; k <= kTurnReach; ++k) n += turns[std::size_t((b + k + kTurnBins) % kTurnBins)];
    if (n > agreeing) agreeing = n, turn = b;
  }
  if (agreeing < settings_.minInliers) return false;
  from_.clear();
  to_.clear();
  for (std::size_t q = 0; q < matches_.size(); ++q)
    if (matches_[q].page == page && turnGap(turnOf(q), turn) <= kTurnReach) {
      from_.push_back(pf.points[std::size_t(matches_[q].row)]);
      to_.push_back(keypoints_[q].pt);
    }
  // OpenCV's USAC with its fast settings: a candidate whose matches fit no
  // homography is given up after far fewer models than RANSAC's full 1,000
  // (a photograph's texture behind the page brings many such candidates).
  cv::Mat h = cv::findHomography(from_, to_, cv::USAC_FAST, 4.0, mask_, 1000, 0.995);
  if (h.empty()) return false;
  const int inliers = cv::countNonZero(mask_);
  if (inliers < settings_.minInliers) return false;
  if (!adopt(track, h, pf, from_, to_)) return false;
  refine(pf, track);
  thin(pf, track);
  track.checkedPoints = int(track.points.size());
  track.sinceCheck = 0;
  track.failing = 0;
  track.quality = std::min(1.0f, float(inliers) / 80.0f);
  track.inliers = inliers;
  return true;
}

// A page's strongest corners, spread over it (at most kRefinePoints, each
// apart from the others): the points its outline is refined by. The
// features' own points bunch where the page has most texture, and a fit to
// them is loose far from them, at the corners.
const std::vector<cv::Point2f>& PageFinder::refinePoints(const PageFeatures& page) {
  const auto index = std::size_t(&page - pages_->pages().data());
  if (refinePoints_.size() <= index) refinePoints_.resize(pages_->pages().size());
  auto& points = refinePoints_[index];
  if (points.empty() && !page.gray.empty()) {
    const int side = std::max(page.gray.cols, page.gray.rows);
    cv::goodFeaturesToTrack(page.gray, points, kRefinePoints, 0.01,
                            std::max(4.0, side / std::sqrt(4.0 * kRefinePoints)), cv::noArray(), 5);
  }
  return points;
}

// Feature positions from coarse pyramid levels are off by a pixel or more.
// Draw the page as found into the picture's geometry and let optical flow
// pull each of its refinement points onto the picture, then fit the outline
// again.
bool PageFinder::refine(const PageFeatures& page, PageTrack& t) {
  if (page.gray.empty() || t.points.size() < 8) return false;
  std::vector<cv::Point2f> quad(t.corners.begin(), t.corners.end());
  const cv::Rect area = cv::boundingRect(quad) & cv::Rect(0, 0, gray_.cols, gray_.rows);
  if (area.width < 16 || area.height < 16) return false;
  const cv::Matx33d shift(1, 0, -area.x, 0, 1, -area.y, 0, 0, 1);
  cv::warpPerspective(page.gray, warped_, cv::Mat(shift * t.homography), area.size(), cv::INTER_LINEAR,
                      cv::BORDER_REPLICATE);
  // The picture's light is not the page's: bring the drawn page to the
  // picture's brightness and contrast over the same area, or optical flow
  // (which compares grey levels) drifts on dim or washed-out pictures.
  cv::Scalar pageMean, pageSpread, pictureMean, pictureSpread;
  cv::meanStdDev(warped_, pageMean, pageSpread);
  cv::meanStdDev(gray_(area), pictureMean, pictureSpread);
  if (pageSpread[0] > 1.0) {
    const double gain = pictureSpread[0] / pageSpread[0];
    warped_.convertTo(warped_, -1, gain, pictureMean[0] - gain * pageMean[0]);
  }
  const auto& spread = refinePoints(page);
  const std::vector<cv::Point2f>& points = spread.empty() ? t.pagePoints : spread;
  // Start from the predicted spot: the page drawn by the homography.
  back_.clear();
  for (const auto& p : points) {
    const cv::Vec3d q = shift * t.homography * cv::Vec3d(p.x, p.y, 1);
    back_.emplace_back(float(q[0] / q[2]), float(q[1] / q[2]));
  }
  to_ = back_;
  cv::calcOpticalFlowPyrLK(warped_, gray_(area), back_, to_, status_, error_, cv::Size(11, 11), 1,
                           cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.01),
                           cv::OPTFLOW_USE_INITIAL_FLOW);
  std::vector<cv::Point2f> pagePts, picturePts;
  for (std::size_t i = 0; i < to_.size(); ++i)
    if (status_[i] && cv::norm(to_[i] - back_[i]) < 3.0) {
      pagePts.push_back(points[i]);
      picturePts.push_back(to_[i] + cv::Point2f(float(area.x), float(area.y)));
    }
  if (int(pagePts.size()) < settings_.minInliers) return false;
  cv::Mat h = cv::findHomography(pagePts, picturePts, cv::RANSAC, 1.5, mask_, 500, 0.995);
  if (h.empty() || cv::countNonZero(mask_) < settings_.minInliers) return false;
  return adopt(t, h, page, pagePts, picturePts);
}

void PageFinder::follow(PageTrack& t) {
  if (t.points.size() < 6) return;
  // A page that hardly moved since the last picture is followed over the
  // two finest levels only: the coarse ones are for large motions.
  const int levels = t.moved < kSmallMove ? 1 : kFlowLevels;
  cv::calcOpticalFlowPyrLK(previous_, pyramid_, t.points, to_, status_, error_, kFlowWindow, levels,
                           cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03));
  moves_.clear();
  for (std::size_t i = 0; i < to_.size(); ++i)
    if (status_[i]) moves_.push_back(float(cv::norm(to_[i] - t.points[i])));
  if (!moves_.empty()) {
    std::nth_element(moves_.begin(), moves_.begin() + std::ptrdiff_t(moves_.size() / 2), moves_.end());
    t.moved = moves_[moves_.size() / 2];
  }
  from_.clear();
  back_.clear();
  const cv::Rect inside(0, 0, gray_.cols, gray_.rows);
  for (std::size_t i = 0; i < to_.size(); ++i)
    if (status_[i] && inside.contains(cv::Point(to_[i]))) {
      from_.push_back(t.pagePoints[i]);
      back_.push_back(to_[i]);
    }
  if (from_.size() < 6) return;
  cv::Mat h = cv::findHomography(from_, back_, cv::RANSAC, 3.0, mask_, 500, 0.995);
  if (h.empty()) return;
  const int inliers = cv::countNonZero(mask_);
  if (inliers < std::max(6, settings_.minInliers / 2)) return;
  if (!adopt(t, h, pages_->pages()[std::size_t(t.page)], from_, back_)) return;
  t.quality = std::min(1.0f, float(inliers) / 80.0f);
  t.inliers = inliers;
  t.fresh = true;
}

void measurePagePose(const PageFeatures& pf, const Intrinsics& intrinsics, PageTrack& t) {
  const auto corners = pf.corners();
  std::array<cv::Point3d, 4> object;
  std::array<cv::Point2d, 4> image;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2d p = pf.toPage(corners[i]);
    object[i] = cv::Point3d(p.x, p.y, 0.0);
    image[i] = cv::Point2d(t.corners[i]);
  }
  cv::Vec3d rvec, tvec;
  const cv::Mat distortion = intrinsics.distortion.empty() ? cv::Mat() : cv::Mat(intrinsics.distortion);
  try {
    if (!cv::solvePnP(object, image, intrinsics.matrix, distortion, rvec, tvec, false, cv::SOLVEPNP_IPPE)) return;
  } catch (const cv::Exception&) {
    return;
  }
  cv::Matx33d r;
  cv::Rodrigues(rvec, r);
  t.rotation = r;
  t.translation = tvec;
}

}  // namespace platform::vision
