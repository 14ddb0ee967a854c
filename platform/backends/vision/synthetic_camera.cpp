#include "platform/backends/vision/synthetic_camera.hpp"

#include <fmt/format.h>

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "platform/backends/vision/page_art.hpp"

namespace platform::vision {

namespace {

constexpr double kDeg = CV_PI / 180.0;

// A desk: soft, low-contrast blotches and streaks, some texture but no page.
cv::Mat drawDesk(cv::Size size, std::uint64_t seed) {
  cv::RNG rng(seed * 7919 + 17);
  cv::Mat desk(size, CV_8UC3, cv::Scalar(90, 120, 150));
  for (int i = 0; i < 60; ++i) {
    const cv::Point c(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const int base = rng.uniform(70, 170);
    const cv::Scalar colour(base - 20 + rng.uniform(0, 20), base + rng.uniform(0, 20), base + 20 + rng.uniform(0, 20));
    if (i % 3 == 0)
      cv::line(desk, c, c + cv::Point(rng.uniform(-200, 200), rng.uniform(-40, 40)), colour, rng.uniform(1, 5),
               cv::LINE_AA);
    else
      cv::ellipse(desk, c, cv::Size(rng.uniform(10, 90), rng.uniform(10, 60)), rng.uniform(0, 180), 0, 360, colour,
                  cv::FILLED, cv::LINE_AA);
  }
  cv::GaussianBlur(desk, desk, cv::Size(0, 0), 2.5);
  return desk;
}

Placement mix(const Placement& a, const Placement& b, double t) {
  const auto m = [t](double x, double y) { return x + (y - x) * t; };
  Placement p;
  p.coverage = m(a.coverage, b.coverage);
  p.tilt = m(a.tilt, b.tilt);
  p.tiltDirection = m(a.tiltDirection, b.tiltDirection);
  p.turn = m(a.turn, b.turn);
  p.x = m(a.x, b.x);
  p.y = m(a.y, b.y);
  p.light = m(a.light, b.light);
  p.blur = m(a.blur, b.blur);
  p.noise = m(a.noise, b.noise);
  p.hand = m(a.hand, b.hand);
  return p;
}

}  // namespace

void placePage(const Intrinsics& k, double width, double height, const Placement& p, cv::Matx33d& rotation,
               cv::Vec3d& translation) {
  const cv::Size s = k.size;
  const double f = k.matrix(0, 0);
  const double coverage = std::clamp(p.coverage, 0.001, 4.0);
  const double z = f * std::sqrt(width * height / (coverage * s.area()));
  const double pw = f * width / z, ph = f * height / z;
  const double px = k.matrix(0, 2) + p.x * std::max(0.0, s.width - pw) / 2;
  const double py = k.matrix(1, 2) + p.y * std::max(0.0, s.height - ph) / 2;
  translation = cv::Vec3d((px - k.matrix(0, 2)) * z / f, (py - k.matrix(1, 2)) * z / k.matrix(1, 1), z);
  cv::Matx33d turn, tilt;
  cv::Rodrigues(cv::Vec3d(0, 0, p.turn * kDeg), turn);
  const double d = p.tiltDirection * kDeg;
  cv::Rodrigues(cv::Vec3d(std::cos(d), std::sin(d), 0) * (p.tilt * kDeg), tilt);
  rotation = tilt * turn;
}

SyntheticCamera::SyntheticCamera(std::vector<SyntheticPage> pages, Intrinsics intrinsics,
                                 std::vector<MotionSegment> motion, std::uint64_t seed)
    : pages_(std::move(pages)), intrinsics_(std::move(intrinsics)), motion_(std::move(motion)), seed_(seed) {
  for (const auto& p : pages_) {
    std::vector<cv::Mat> levels{p.image};
    while (levels.back().cols > 16) {
      cv::Mat half;
      cv::pyrDown(levels.back(), half);
      levels.push_back(half);
    }
    levels_.push_back(std::move(levels));
  }
  for (const auto& m : motion_) {
    std::vector<int> idx;
    for (const auto& name : m.pages) idx.push_back(pageIndex(name));
    segmentPages_.push_back(std::move(idx));
  }
  desk_ = drawDesk(intrinsics_.size, seed_);
}

int SyntheticCamera::pageIndex(std::string_view name) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].name == name) return int(i);
  return -1;
}

std::size_t SyntheticCamera::frameCount() const {
  std::size_t n = 0;
  for (const auto& m : motion_) n += std::size_t(std::max(0, m.frames));
  return n;
}

bool SyntheticCamera::read(CameraFrame& frame) {
  while (segment_ < motion_.size() && inSegment_ >= motion_[segment_].frames) {
    ++segment_;
    inSegment_ = 0;
  }
  if (segment_ >= motion_.size()) return false;
  const MotionSegment& m = motion_[segment_];
  const double t = m.frames > 1 ? double(inSegment_) / (m.frames - 1) : 0.0;
  std::vector<Placement> now;
  for (std::size_t i = 0; i < m.pages.size(); ++i) now.push_back(mix(m.from[i], m.to[i], t));
  render(segmentPages_[segment_], now, next_, frame);
  frame.index = next_;
  frame.time = double(next_) / 60.0;
  ++next_;
  ++inSegment_;
  return true;
}

void SyntheticCamera::render(const std::vector<int>& pages, const std::vector<Placement>& placements,
                             std::uint64_t index, CameraFrame& frame) {
  desk_.copyTo(frame.image);
  frame.truth.clear();
  const cv::Matx33d& k = intrinsics_.matrix;
  Placement look;  // light, blur and noise of the picture: from the first page
  if (!placements.empty()) look = placements.front();
  cv::RNG rng(seed_ * 1000003ull + index);
  for (std::size_t i = 0; i < pages.size() && i < placements.size(); ++i) {
    if (pages[i] < 0) continue;
    const SyntheticPage& page = pages_[std::size_t(pages[i])];
    const Placement& p = placements[i];
    const double height = page.width * page.image.rows / page.image.cols;
    TruePose truth;
    truth.page = page.name;
    placePage(intrinsics_, page.width, height, p, truth.rotation, truth.translation);
    // Page coordinates (scene units, centre origin, y down) to picture pixels.
    const cv::Matx33d& r = truth.rotation;
    const cv::Vec3d& tr = truth.translation;
    const cv::Matx33d toPicture = k * cv::Matx33d(r(0, 0), r(0, 1), tr[0], r(1, 0), r(1, 1), tr[1], r(2, 0),
                                                  r(2, 1), tr[2]);
    const cv::Point2d halfPage(page.width / 2, height / 2);
    const auto at = [&](double u, double v) {
      const cv::Vec3d q = toPicture * cv::Vec3d(u, v, 1);
      return cv::Point2f(float(q[0] / q[2]), float(q[1] / q[2]));
    };
    truth.corners = {at(-halfPage.x, -halfPage.y), at(halfPage.x, -halfPage.y), at(halfPage.x, halfPage.y),
                     at(-halfPage.x, halfPage.y)};
    // Pick the halved copy closest above the size drawn, so that small pages are not aliased.
    const double drawnWidth = cv::norm(truth.corners[1] - truth.corners[0]);
    const auto& levels = levels_[std::size_t(pages[i])];
    std::size_t level = 0;
    while (level + 1 < levels.size() && levels[level + 1].cols >= drawnWidth) ++level;
    const cv::Mat& art = levels[level];
    const double s = page.width / art.cols;
    const cv::Matx33d fromArt(s, 0, -s * art.cols / 2.0, 0, s, -s * art.rows / 2.0, 0, 0, 1);
    // Pixel centres: art pixel (i, j) covers [i - 0.5, i + 0.5], so shift half a pixel.
    const cv::Matx33d centre(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    cv::warpPerspective(art, frame.image, cv::Mat(toPicture * fromArt * centre), frame.image.size(),
                        cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    if (p.hand > 0) {
      // A hand reaching in from the page's lower edge: a palm and four fingers.
      const double w = page.width * 0.6, h = std::min(1.0, p.hand / 0.6) * height * 2;
      const double x0 = -halfPage.x * 0.2, yb = halfPage.y * 1.0;
      std::vector<cv::Point> palm;
      for (int a = 0; a <= 12; ++a) {
        const double ang = CV_PI * a / 12;
        palm.push_back(at(x0 + w / 2 * std::cos(ang), yb - h / 2 * std::sin(ang) - h / 4));
      }
      palm.push_back(at(x0 - w / 2, yb + height * 0.3));
      palm.push_back(at(x0 + w / 2, yb + height * 0.3));
      std::swap(palm[palm.size() - 1], palm[palm.size() - 2]);
      cv::fillPoly(frame.image, std::vector<std::vector<cv::Point>>{palm}, cv::Scalar(120, 160, 215), cv::LINE_AA);
    }
    std::vector<cv::Point2f> quad(truth.corners.begin(), truth.corners.end()), clipped;
    const std::vector<cv::Point2f> box{{0, 0},
                                       {float(frame.image.cols), 0},
                                       {float(frame.image.cols), float(frame.image.rows)},
                                       {0, float(frame.image.rows)}};
    const double inside = cv::isContourConvex(quad) ? cv::intersectConvexConvex(quad, box, clipped) : 0.0;
    truth.coverage = inside / double(frame.image.size().area());
    truth.visible = truth.coverage > 0 && tr[2] > 0;
    frame.truth.push_back(std::move(truth));
  }
  if (look.light != 1.0) frame.image.convertTo(frame.image, -1, look.light, 0);
  if (look.blur > 0.05) cv::GaussianBlur(frame.image, frame.image, cv::Size(0, 0), look.blur);
  if (look.noise > 0) {
    cv::Mat noise(frame.image.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, look.noise);
    cv::Mat wide;
    frame.image.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(frame.image, CV_8UC3);
  }
}

std::vector<MotionSegment> SyntheticCamera::gentleTour(const std::vector<std::string>& pages) {
  std::vector<MotionSegment> out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    MotionSegment show;
    show.frames = 45;
    show.pages = {pages[i]};
    Placement a, b;
    a.coverage = 0.30;
    b.coverage = 0.40;
    a.tilt = 5;
    b.tilt = 15;
    a.tiltDirection = b.tiltDirection = double(i * 37 % 180);
    a.turn = -4;
    b.turn = 4;
    a.x = -0.15;
    b.x = 0.15;
    a.noise = b.noise = 2;
    show.from = {a};
    show.to = {b};
    out.push_back(show);
    MotionSegment gap;
    gap.frames = 15;
    out.push_back(gap);
  }
  return out;
}

}  // namespace platform::vision
