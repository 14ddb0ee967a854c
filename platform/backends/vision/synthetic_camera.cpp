/*
 * Draws book pages into pictures as a camera would see them and records the exact pose of each
 * page drawn. read() steps through the motion segments, blends each page's placement between the
 * segment's two ends and passes the result to render(), which warps the pages onto a backdrop and
 * then spoils the whole picture with light, blur, noise and compression. Random values come from
 * the seed and the frame index, so a picture does not depend on those drawn before it. The scaled
 * copies and page indices are derived from pages_ and motion_, so preparePages() must run after
 * either is replaced.
 */
#include "platform/backends/vision/synthetic_camera.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/picture_file.hpp"

namespace platform::vision {

namespace {

constexpr double kDeg = CV_PI / 180.0;

// A desk: soft, low-contrast blotches and streaks, some texture but no page.
cv::Mat drawDesk(cv::Size size, std::uint64_t seed) {
  cv::RNG rng(seed * 7919 + 17);
  cv::Mat desk(size, CV_8UC3, cv::Scalar(90, 120, 150));
  // Every third shape is a streak, which makes 20 streaks and 40 blotches.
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
  // Softens the edges of the shapes, so that the desk offers few sharp corners that could pass for
  // page features. The zero size lets OpenCV derive the kernel from the sigma.
  cv::GaussianBlur(desk, desk, cv::Size(0, 0), 2.5);
  return desk;
}

// Blends field by field, `a` at t = 0 and `b` at t = 1. Angles are not wrapped: from 350 to 10
// degrees the way leads through 180. The background is an index and cannot be blended, so `a`
// decides. A field added to Placement must be added here too, or read() draws with its default.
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
  p.bend = m(a.bend, b.bend);
  p.glare = m(a.glare, b.glare);
  p.motion = m(a.motion, b.motion);
  p.motionDirection = m(a.motionDirection, b.motionDirection);
  p.defocus = m(a.defocus, b.defocus);
  p.warmth = m(a.warmth, b.warmth);
  p.shot = m(a.shot, b.shot);
  p.jpeg = m(a.jpeg, b.jpeg);
  p.background = a.background;
  return p;
}

// How far a bent page's point `u` (scene units from the page's centre,
// across it) stands out of the page's plane towards the camera: the page
// curls up over the third of its width next to the spine (its left edge).
double lift(double u, double width, double bend) {
  // `s` runs from 0 at the spine. With width 3 and bend 0.1 the zone is 1 wide: the lift is 0.3 at
  // the spine, 0.075 halfway and 0 from s = 1 on. The square makes the slope vanish there too, so
  // the curl meets the flat part without a crease.
  const double zone = width / 3, s = u + width / 2;
  return s >= zone ? 0.0 : bend * width * (1 - s / zone) * (1 - s / zone);
}

// A normalised blur kernel: a disc of `radius`, or a line of `length` along `degrees`.
cv::Mat discKernel(double radius) {
  const int r = int(std::ceil(radius));
  cv::Mat k = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_32F);
  cv::circle(k, {r, r}, std::max(1, int(std::lround(radius))), 1.0, cv::FILLED, cv::LINE_AA);
  // Weights that sum to 1 keep the picture's brightness unchanged.
  return k / cv::sum(k)[0];
}

cv::Mat lineKernel(double length, double degrees) {
  // One cell more than half the length leaves room for the smoothed line ends. A length of 5 gives
  // r = 4, a 9x9 kernel with the line reaching 2.5 cells either way from its centre.
  const int r = int(std::ceil(length / 2)) + 1;
  cv::Mat k = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_32F);
  const double a = degrees * kDeg, h = length / 2;
  const cv::Point2d d(std::cos(a) * h, std::sin(a) * h), c(r, r);
  // Sub-pixel line end points (4 fractional bits).
  cv::line(k, cv::Point((c - d) * 16), cv::Point((c + d) * 16), 1.0, 1, cv::LINE_AA, 4);
  return k / cv::sum(k)[0];
}

}  // namespace

// Finds the pose that shows a page of this width and height as the placement asks. Coverage and
// position are meant for the page seen face-on; tilting changes the area really drawn, which
// render() measures afterwards. Width and height must be above zero.
void placePage(const Intrinsics& k, double width, double height, const Placement& p, cv::Matx33d& rotation,
               cv::Vec3d& translation) {
  const cv::Size s = k.size;
  const double f = k.matrix(0, 0);
  // A coverage of zero would put the page infinitely far away.
  const double coverage = std::clamp(p.coverage, 0.001, 4.0);
  // The page's area in pixels is f * f * width * height / (z * z); solved for z. A 1x1 page at
  // coverage 0.25 in 640x480 with f = 415.7 lands at z = 1.5 and is 277 pixels wide.
  const double z = f * std::sqrt(width * height / (coverage * s.area()));
  const double pw = f * width / z, ph = f * height / z;
  // x and y are shares of the free margin: with a centred optical axis, -1 and 1 bring the face-on
  // page to the picture's edges. A page larger than the picture has no margin and stays centred.
  const double px = k.matrix(0, 2) + p.x * std::max(0.0, s.width - pw) / 2;
  const double py = k.matrix(1, 2) + p.y * std::max(0.0, s.height - ph) / 2;
  translation = cv::Vec3d((px - k.matrix(0, 2)) * z / f, (py - k.matrix(1, 2)) * z / k.matrix(1, 1), z);
  cv::Matx33d turn, tilt;
  cv::Rodrigues(cv::Vec3d(0, 0, p.turn * kDeg), turn);
  const double d = p.tiltDirection * kDeg;
  cv::Rodrigues(cv::Vec3d(std::cos(d), std::sin(d), 0) * (p.tilt * kDeg), tilt);
  // The turn acts first, within the page's plane, so the tilt axis keeps its direction in the
  // picture whatever the turn.
  rotation = tilt * turn;
}

SyntheticCamera::SyntheticCamera(std::vector<SyntheticPage> pages, Intrinsics intrinsics,
                                 std::vector<MotionSegment> motion, std::uint64_t seed)
    : pages_(std::move(pages)), intrinsics_(std::move(intrinsics)), motion_(std::move(motion)), seed_(seed) {
  preparePages();
  desk_ = drawDesk(intrinsics_.size, seed_);
}

void SyntheticCamera::preparePages() {
  levels_.clear();
  for (const auto& p : pages_) {
    std::vector<cv::Mat> levels{p.image};
    // Halves until a copy is at most 16 columns wide, rounding up: 100, 50, 25, 13. The first
    // level is the page's own picture, so there is always at least one.
    while (levels.back().cols > 16) {
      cv::Mat half;
      cv::pyrDown(levels.back(), half);
      levels.push_back(half);
    }
    levels_.push_back(std::move(levels));
  }
  segmentPages_.clear();
  for (const auto& m : motion_) {
    std::vector<int> idx;
    // Names are looked up once here rather than for each frame. An unknown one becomes -1, which
    // render() skips.
    for (const auto& name : m.pages) idx.push_back(pageIndex(name));
    segmentPages_.push_back(std::move(idx));
  }
}

void SyntheticCamera::followPages(const std::vector<PageImage>& pages) {
  if (followTour_ <= 0) return;
  // Only the names and their order are compared; an equal list leaves the running tour
  // undisturbed.
  bool same = pages.size() == pages_.size();
  for (std::size_t i = 0; same && i < pages.size(); ++i) same = pages[i].name == pages_[i].name;
  if (same) return;
  // The pictures are read into locals first: should one throw, the camera keeps its old pages and
  // tour.
  std::vector<SyntheticPage> drawn;
  std::vector<std::string> names;
  for (const PageImage& p : pages) {
    drawn.push_back({p.name, readPicture(p.file, cv::IMREAD_COLOR), p.width});
    names.push_back(p.name);
  }
  pages_ = std::move(drawn);
  motion_ = gentleTour(names, followTour_);
  // The old position may lie beyond the new tour. next_ is left alone, so frame indices and times
  // go on rising.
  segment_ = 0;
  inSegment_ = 0;
  preparePages();
}

int SyntheticCamera::pageIndex(std::string_view name) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].name == name) return int(i);
  return -1;
}

std::size_t SyntheticCamera::frameCount() const {
  std::size_t n = 0;
  // A negative length counts as none, as read() skips such a segment.
  for (const auto& m : motion_) n += std::size_t(std::max(0, m.frames));
  return n;
}

bool SyntheticCamera::read(CameraFrame& frame) {
  // A loop, because several segments in a row may have no frames.
  while (segment_ < motion_.size() && inSegment_ >= motion_[segment_].frames) {
    ++segment_;
    inSegment_ = 0;
  }
  if (segment_ >= motion_.size() && loop_) {
    segment_ = 0;
    inSegment_ = 0;
    if (motion_.empty()) {  // nothing to show yet: the desk
      render({}, {}, next_, frame);
      frame.index = next_;
      frame.time = double(next_++) / 60.0;
      return true;
    }
  }
  if (segment_ >= motion_.size()) return false;
  const MotionSegment& m = motion_[segment_];
  // The last frame reaches t = 1 exactly: of 15 frames, number 0 has t = 0 and number 14 has t =
  // 1. A single frame shows the start and avoids dividing by zero.
  const double t = m.frames > 1 ? double(inSegment_) / (m.frames - 1) : 0.0;
  std::vector<Placement> now;
  // `from` and `to` must each hold a placement for every page of the segment.
  for (std::size_t i = 0; i < m.pages.size(); ++i) now.push_back(mix(m.from[i], m.to[i], t));
  render(segmentPages_[segment_], now, next_, frame);
  frame.index = next_;
  frame.time = double(next_) / 60.0;
  ++next_;
  ++inSegment_;
  return true;
}

// Works from back to front: backdrop, then the pages in order, a later one covering an earlier,
// each with its glare and hand, and last the effects on the whole picture. Those come from the
// first placement alone.
void SyntheticCamera::render(const std::vector<int>& pages, const std::vector<Placement>& placements,
                             std::uint64_t index, CameraFrame& frame) {
  frame.truth.clear();
  const cv::Matx33d& k = intrinsics_.matrix;
  Placement look;  // light, blur, noise and background of the picture: from the first page
  if (!placements.empty()) look = placements.front();
  if (look.background >= 0 && std::size_t(look.background) < backgrounds_.size())
    backgrounds_[std::size_t(look.background)].copyTo(frame.image);
  else
    desk_.copyTo(frame.image);
  // Seeded anew for each frame, so the noise differs between frames while the same seed and index
  // give the same values.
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
    // Points of a flat page have no depth of their own, so the rotation's third column drops out
    // and a 3x3 homography is left.
    const cv::Matx33d toPicture = k * cv::Matx33d(r(0, 0), r(0, 1), tr[0], r(1, 0), r(1, 1), tr[1], r(2, 0),
                                                  r(2, 1), tr[2]);
    const cv::Point2d halfPage(page.width / 2, height / 2);
    const auto at = [&](double u, double v) {
      const cv::Vec3d q = toPicture * cv::Vec3d(u, v, 1);
      return cv::Point2f(float(q[0] / q[2]), float(q[1] / q[2]));
    };
    // A point of the page as it lies, bent or not.
    const auto bentAt = [&](double u, double v) {
      const cv::Vec3d q = k * (r * cv::Vec3d(u, v, -lift(u, page.width, p.bend)) + tr);
      return cv::Point2f(float(q[0] / q[2]), float(q[1] / q[2]));
    };
    // The right corners lie beyond the curl, where the lift is zero, so the flat mapping serves
    // them. The order is top left, top right, bottom right, bottom left of the page.
    truth.corners = {bentAt(-halfPage.x, -halfPage.y), at(halfPage.x, -halfPage.y), at(halfPage.x, halfPage.y),
                     bentAt(-halfPage.x, halfPage.y)};
    // Pick the halved copy closest above the size drawn, so that small pages are not aliased.
    const double drawnWidth = cv::norm(truth.corners[1] - truth.corners[0]);
    const auto& levels = levels_[std::size_t(pages[i])];
    // With copies 1000, 500, 250 and 125 columns wide, a page drawn 200 pixels wide takes the one
    // of 250. A page drawn larger than its picture uses the full one, enlarged.
    std::size_t level = 0;
    while (level + 1 < levels.size() && levels[level + 1].cols >= drawnWidth) ++level;
    const cv::Mat& art = levels[level];
    const double s = page.width / art.cols;
    const cv::Matx33d fromArt(s, 0, -s * art.cols / 2.0, 0, s, -s * art.rows / 2.0, 0, 0, 1);
    // Pixel centres: art pixel (i, j) covers [i - 0.5, i + 0.5], so shift half a pixel.
    const cv::Matx33d centre(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    if (p.bend <= 0) {
      // The transparent border leaves pixels outside the page as they are; any other mode would
      // wipe out the backdrop.
      cv::warpPerspective(art, frame.image, cv::Mat(toPicture * fromArt * centre), frame.image.size(),
                          cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    } else {
      // Bent: the curled third in 12 flat strips, then the flat rest, each
      // drawn through the homography of its own four corners.
      const int bentColumns = std::max(1, art.cols / 3), strips = 12;
      // Column bounds of the strips: art 300 columns wide gives 0, 8, 16, 25 and so on to 100,
      // then 300. In very narrow art some bounds coincide, and those empty strips are skipped
      // below.
      std::vector<int> edges;
      for (int i = 0; i <= strips; ++i) edges.push_back(bentColumns * i / strips);
      if (art.cols > bentColumns) edges.push_back(art.cols);
      const cv::Rect frameBox(0, 0, frame.image.cols, frame.image.rows);
      for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int a0 = edges[i], a1 = edges[i + 1];
        if (a1 <= a0) continue;
        const int columns = std::min(art.cols, a1 + 1) - a0;  // one column more, covering the seam
        const double u0 = -halfPage.x + a0 * s, u1 = -halfPage.x + a1 * s;
        const float w = float(a1 - a0);
        // Corners are the outer edges of the pixels, half a pixel beyond their centres. The extra
        // seam column is not counted in `w`, so it falls just past the strip's end.
        const cv::Point2f from[4] = {{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {w - 0.5f, art.rows - 0.5f}, {-0.5f, art.rows - 0.5f}};
        const cv::Point2f to[4] = {bentAt(u0, -halfPage.y), bentAt(u1, -halfPage.y), bentAt(u1, halfPage.y),
                                   bentAt(u0, halfPage.y)};
        // Grown by a pixel or two on each side against rounding, then cut to the picture, so that
        // each strip warps only its own surroundings.
        const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(to, to + 4)) + cv::Size(3, 3) - cv::Point(1, 1);
        const cv::Rect into = box & frameBox;
        if (into.empty()) continue;
        const cv::Matx33d shift(1, 0, -into.x, 0, 1, -into.y, 0, 0, 1);
        cv::Mat target = frame.image(into);
        // `target` shares the frame's pixels and already has the size asked for, so the warp draws
        // straight into the picture.
        cv::warpPerspective(art.colRange(a0, a0 + columns), target,
                            cv::Mat(shift * cv::Matx33d(cv::getPerspectiveTransform(from, to))), into.size(),
                            cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
      }
    }
    if (p.glare > 0) {
      // A soft bright patch where a lamp's light is mirrored by the paper.
      const cv::Point2f c = at(rng.uniform(-0.3, 0.3) * page.width, rng.uniform(-0.3, 0.3) * height);
      // Serves as the spread of a Gaussian: with glare 0.5 the centre gains 127 levels and a point
      // one radius away 77. The box ends at two radii, where about an eighth of the peak is left.
      const double radius = std::max(4.0, 0.25 * drawnWidth);
      std::vector<cv::Point> outline;
      for (const auto& q : truth.corners) outline.emplace_back(q);
      const cv::Rect box = cv::Rect(cv::Point(c) - cv::Point(int(2 * radius), int(2 * radius)),
                                    cv::Size(int(4 * radius) + 1, int(4 * radius) + 1)) &
                           cv::Rect(0, 0, frame.image.cols, frame.image.rows);
      if (!box.empty()) {
        mask_.create(box.size(), CV_8U);
        std::vector<cv::Point> shifted;
        for (const auto& q : outline) shifted.push_back(q - box.tl());
        // create() may hand back the old buffer with its old contents. The mask keeps the glare
        // within the page's outline.
        mask_.setTo(0);
        cv::fillConvexPoly(mask_, shifted.data(), int(shifted.size()), 255, cv::LINE_8, 0);
        cv::Mat roi = frame.image(box);
        for (int y = 0; y < box.height; ++y)
          for (int x = 0; x < box.width; ++x) {
            if (!mask_.at<std::uint8_t>(y, x)) continue;
            const double dx = box.x + x - c.x, dy = box.y + y - c.y;
            const double add = 255.0 * p.glare * std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
            auto& px = roi.at<cv::Vec3b>(y, x);
            for (int ch = 0; ch < 3; ++ch) px[ch] = cv::saturate_cast<std::uint8_t>(px[ch] + add);
          }
      }
    }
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
    // The part of the page within the picture, so a page hanging out counts only what is inside.
    // Corners that form no convex shape count as zero. Hands, glare and pages drawn over it are
    // not subtracted.
    const double inside = cv::isContourConvex(quad) ? cv::intersectConvexConvex(quad, box, clipped) : 0.0;
    truth.coverage = inside / double(frame.image.size().area());
    truth.visible = truth.coverage > 0 && tr[2] > 0;
    frame.truth.push_back(std::move(truth));
  }
  if (look.warmth != 0.0) {
    // Channels are blue, green, red. Warmth 0.5 at light 1 scales them by 0.9, 1 and 1.1; a
    // negative warmth turns the picture bluish.
    const double w = std::clamp(look.warmth, -1.0, 1.0) * 0.2;
    cv::multiply(frame.image, cv::Scalar(look.light * (1 - w), look.light, look.light * (1 + w)), frame.image);
  } else if (look.light != 1.0) {
    frame.image.convertTo(frame.image, -1, look.light, 0);
  }
  if (look.defocus > 0.3) cv::filter2D(frame.image, frame.image, -1, discKernel(look.defocus));
  if (look.motion > 0.5) cv::filter2D(frame.image, frame.image, -1, lineKernel(look.motion, look.motionDirection));
  if (look.blur > 0.05) cv::GaussianBlur(frame.image, frame.image, cv::Size(0, 0), look.blur);
  // Shot noise grows as the light falls: a value of 2 adds 4 at light 0.5, and at most 10, since
  // the light counts as no less than 0.2. Noise follows the blurs so that it stays grainy, as from
  // a sensor.
  const double sigma = look.noise + (look.shot > 0 ? look.shot / std::max(0.2, look.light) : 0.0);
  if (sigma > 0) {
    // Signed 16-bit sums let the noise go below zero and above 255; converting back clamps them to
    // the 8-bit range.
    cv::Mat noise(frame.image.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide;
    frame.image.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(frame.image, CV_8UC3);
  }
  if (look.jpeg >= 1) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(".jpg", frame.image, bytes, {cv::IMWRITE_JPEG_QUALITY, std::clamp(int(look.jpeg), 1, 100)});
    frame.image = cv::imdecode(bytes, cv::IMREAD_COLOR);
  }
}

void SyntheticCamera::setBackgrounds(const std::vector<cv::Mat>& pictures) {
  backgrounds_.clear();
  const cv::Size size = intrinsics_.size;
  for (const cv::Mat& p : pictures) {
    // An empty picture takes no index, so those after it move up by one; Placement::background
    // counts only the ones kept.
    if (p.empty()) continue;
    // Scaled to cover the picture, then its middle cut out.
    const double scale = std::max(double(size.width) / p.cols, double(size.height) / p.rows);
    cv::Mat scaled, colour;
    cv::resize(p, scaled, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    // A 1000x500 photograph for 640x480 is scaled by 0.96 to 960x480 and cut from column 160.
    const cv::Rect middle((scaled.cols - size.width) / 2, (scaled.rows - size.height) / 2, size.width, size.height);
    if (scaled.channels() == 1) cv::cvtColor(scaled(middle), colour, cv::COLOR_GRAY2BGR);
    else if (scaled.channels() == 4) cv::cvtColor(scaled(middle), colour, cv::COLOR_BGRA2BGR);
    else colour = scaled(middle).clone();
    backgrounds_.push_back(colour);
  }
}

std::vector<MotionSegment> SyntheticCamera::gentleTour(const std::vector<std::string>& pages, int framesEach) {
  std::vector<MotionSegment> out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    MotionSegment show;
    show.frames = framesEach;
    show.pages = {pages[i]};
    Placement a, b;
    a.coverage = 0.30;
    b.coverage = 0.40;
    a.tilt = 5;
    b.tilt = 15;
    // Varies the tilt axis from page to page: 0, 37, 74, 111, 148, then 5 degrees.
    a.tiltDirection = b.tiltDirection = double(i * 37 % 180);
    a.turn = -4;
    b.turn = 4;
    a.x = -0.15;
    b.x = 0.15;
    a.noise = b.noise = 2;
    show.from = {a};
    show.to = {b};
    out.push_back(show);
    // A segment without pages shows the backdrop alone, for a quarter of a second at 60 frames a
    // second, so each page leaves the picture before the next appears.
    MotionSegment gap;
    gap.frames = 15;
    out.push_back(gap);
  }
  return out;
}

std::vector<MotionSegment> SyntheticCamera::hold(const std::string& page) {
  MotionSegment still;
  // Over a year at 60 frames a second, so in practice the page never leaves.
  still.frames = std::numeric_limits<int>::max();
  still.pages = {page};
  Placement p;
  p.coverage = 0.40;
  p.tilt = 10;
  p.noise = 2;
  // With both ends equal the page stands still; only the noise changes from frame to frame.
  still.from = still.to = {p};
  return {still};
}

}  // namespace platform::vision
