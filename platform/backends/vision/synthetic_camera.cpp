/*
 * Renders pages lying on a desk as a camera would see them, together with the exact pose and
 * outline of each, so that tracking can be measured against known truth. Motion segments, from
 * loadMotion or gentleTour, say which pages to show and how their placements change. The
 * constructor prepares shrunken page copies, page indices and the desk; read then steps through
 * the segments, blends the placements and calls render, which places pages with placePage. Noise
 * and desk derive from the seed, so equal inputs give equal pictures.
 */
#include "platform/backends/vision/synthetic_camera.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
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

// Straight blend of the fields, `a` at t = 0 and `b` at t = 1. Angles do not wrap: a turn from 170
// to -170 runs back through 0. A field added to Placement needs a line here and, to be set from a
// motion file, one in field().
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

// The motion file's key for a placement value, as a pointer so that loadMotion can both test a key
// (nullptr when unknown) and write through it.
double* field(Placement& p, std::string_view key) {
  if (key == "coverage") return &p.coverage;
  if (key == "tilt") return &p.tilt;
  if (key == "direction") return &p.tiltDirection;
  if (key == "turn") return &p.turn;
  if (key == "x") return &p.x;
  if (key == "y") return &p.y;
  if (key == "light") return &p.light;
  if (key == "blur") return &p.blur;
  if (key == "noise") return &p.noise;
  if (key == "hand") return &p.hand;
  return nullptr;
}

// The span a random segment draws a value from; equal ends pin the value.
struct Range {
  double low, high;
};

}  // namespace

// Turns a placement into a page-to-camera pose. Coverage fixes the distance, x and y the centre,
// and tilt and turn the rotation; the first two are reckoned for a page facing the camera, so a
// tilted page covers a somewhat different share.
void placePage(const Intrinsics& k, double width, double height, const Placement& p, cv::Matx33d& rotation,
               cv::Vec3d& translation) {
  const cv::Size s = k.size;
  const double f = k.matrix(0, 0);
  // The lower bound keeps the division below away from zero.
  const double coverage = std::clamp(p.coverage, 0.001, 4.0);
  // The drawn area f*width/z times f*height/z must equal coverage times the picture's area, solved
  // here for z. A 3 by 4 page at coverage 0.25 of 640x480 with f = 600 gives z = 7.5, drawn 240 by
  // 320 pixels.
  const double z = f * std::sqrt(width * height / (coverage * s.area()));
  const double pw = f * width / z, ph = f * height / z;
  // x and y from -1 to 1 slide the page from one picture edge to the other. A page 240 wide in a
  // 640 picture has 400 to spare, so x = 1 moves its centre by 200 and its side just meets the
  // edge. A page larger than the picture has nothing to spare and stays centred.
  const double px = k.matrix(0, 2) + p.x * std::max(0.0, s.width - pw) / 2;
  const double py = k.matrix(1, 2) + p.y * std::max(0.0, s.height - ph) / 2;
  translation = cv::Vec3d((px - k.matrix(0, 2)) * z / f, (py - k.matrix(1, 2)) * z / k.matrix(1, 1), z);
  cv::Matx33d turn, tilt;
  cv::Rodrigues(cv::Vec3d(0, 0, p.turn * kDeg), turn);
  const double d = p.tiltDirection * kDeg;
  // The tilt axis lies in the picture plane: direction 0 tips the page about the horizontal axis,
  // 90 about the vertical one.
  cv::Rodrigues(cv::Vec3d(std::cos(d), std::sin(d), 0) * (p.tilt * kDeg), tilt);
  // Turn is applied first, then tilt, so the tilt axis stays fixed to the camera and does not turn
  // with the page.
  rotation = tilt * turn;
}

SyntheticCamera::SyntheticCamera(std::vector<SyntheticPage> pages, Intrinsics intrinsics,
                                 std::vector<MotionSegment> motion, std::uint64_t seed)
    : pages_(std::move(pages)), intrinsics_(std::move(intrinsics)), motion_(std::move(motion)), seed_(seed) {
  for (const auto& p : pages_) {
    std::vector<cv::Mat> levels{p.image};
    // Halved copies down to a width of 16 or less, for instance 400, 200, 100, 50, 25, 13; render
    // picks one by the size drawn.
    while (levels.back().cols > 16) {
      cv::Mat half;
      cv::pyrDown(levels.back(), half);
      levels.push_back(half);
    }
    levels_.push_back(std::move(levels));
  }
  for (const auto& m : motion_) {
    std::vector<int> idx;
    // An unknown name becomes -1 and keeps its slot, so indices and placements stay in step;
    // render skips it.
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
  // Negative counts add nothing, just as read passes over such segments.
  for (const auto& m : motion_) n += std::size_t(std::max(0, m.frames));
  return n;
}

bool SyntheticCamera::read(CameraFrame& frame) {
  // A loop and not a single test, because several segments in a row may have no frames.
  while (segment_ < motion_.size() && inSegment_ >= motion_[segment_].frames) {
    ++segment_;
    inSegment_ = 0;
  }
  if (segment_ >= motion_.size()) return false;
  const MotionSegment& m = motion_[segment_];
  // Divides by frames - 1 so that the last frame lands exactly on `to`: 45 frames take 44 steps. A
  // single frame shows `from`.
  const double t = m.frames > 1 ? double(inSegment_) / (m.frames - 1) : 0.0;
  std::vector<Placement> now;
  // Needs a `from` and a `to` entry for each page of the segment.
  for (std::size_t i = 0; i < m.pages.size(); ++i) now.push_back(mix(m.from[i], m.to[i], t));
  render(segmentPages_[segment_], now, next_, frame);
  frame.index = next_;
  // Time runs at a fixed 60 frames per second, whatever the rendering takes: frame 90 is at 1.5 s.
  frame.time = double(next_) / 60.0;
  ++next_;
  ++inSegment_;
  return true;
}

// Paints the pages in order, so a later one covers an earlier one. The truth does not account for
// that or for the hand: coverage and visible describe the page's outline against the picture's
// borders alone.
void SyntheticCamera::render(const std::vector<int>& pages, const std::vector<Placement>& placements,
                             std::uint64_t index, CameraFrame& frame) {
  desk_.copyTo(frame.image);
  frame.truth.clear();
  const cv::Matx33d& k = intrinsics_.matrix;
  Placement look;  // light, blur and noise of the picture: from the first page
  if (!placements.empty()) look = placements.front();
  // Seeded afresh from the picture's index, so a frame's noise does not depend on the frames drawn
  // before it.
  cv::RNG rng(seed_ * 1000003ull + index);
  for (std::size_t i = 0; i < pages.size() && i < placements.size(); ++i) {
    if (pages[i] < 0) continue;
    const SyntheticPage& page = pages_[std::size_t(pages[i])];
    const Placement& p = placements[i];
    // The height follows from the art's proportions, so pages are given by width only.
    const double height = page.width * page.image.rows / page.image.cols;
    TruePose truth;
    truth.page = page.name;
    placePage(intrinsics_, page.width, height, p, truth.rotation, truth.translation);
    // Page coordinates (scene units, centre origin, y down) to picture pixels.
    const cv::Matx33d& r = truth.rotation;
    const cv::Vec3d& tr = truth.translation;
    // Page points have z = 0, so the rotation's third column drops out and the projection becomes
    // a 3x3 homography.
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
    // Example: art 800 wide drawn 150 wide steps past 400 to 200 and stops, since 100 would have
    // to be enlarged.
    std::size_t level = 0;
    while (level + 1 < levels.size() && levels[level + 1].cols >= drawnWidth) ++level;
    const cv::Mat& art = levels[level];
    // Scene units per pixel of the chosen copy; with fromArt it puts the origin at the art's
    // centre, where the pose expects it.
    const double s = page.width / art.cols;
    const cv::Matx33d fromArt(s, 0, -s * art.cols / 2.0, 0, s, -s * art.rows / 2.0, 0, 0, 1);
    // Pixel centres: art pixel (i, j) covers [i - 0.5, i + 0.5], so shift half a pixel.
    const cv::Matx33d centre(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    // The transparent border leaves the pixels outside the page alone, so the desk and earlier
    // pages remain.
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
    // intersectConvexConvex needs convex input; an outline that projects to anything else counts
    // as not covering the picture.
    const double inside = cv::isContourConvex(quad) ? cv::intersectConvexConvex(quad, box, clipped) : 0.0;
    truth.coverage = inside / double(frame.image.size().area());
    // A page behind the camera can still project to an outline, hence the test of its depth.
    truth.visible = truth.coverage > 0 && tr[2] > 0;
    frame.truth.push_back(std::move(truth));
  }
  // Light, blur, then noise: the order matters, since noise added earlier would be scaled and
  // smoothed away.
  if (look.light != 1.0) frame.image.convertTo(frame.image, -1, look.light, 0);
  if (look.blur > 0.05) cv::GaussianBlur(frame.image, frame.image, cv::Size(0, 0), look.blur);
  if (look.noise > 0) {
    // Noise goes below zero, so the sum is formed in signed 16 bits. Converting back saturates:
    // 250 plus 10 becomes 255 and does not wrap to 4.
    cv::Mat noise(frame.image.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, look.noise);
    cv::Mat wide;
    frame.image.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(frame.image, CV_8UC3);
  }
}

// An easy run for each page in turn: 45 frames of slow drift, then 15 of bare desk, which makes
// one second per page at read's 60 per second.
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
    MotionSegment gap;
    gap.frames = 15;
    out.push_back(gap);
  }
  return out;
}

// Parses a motion file line by line and throws at the first error with file and line number.
// `seed` is both the starting value for random lines and an output: a seed line overwrites it for
// the caller, and the last one wins.
std::vector<MotionSegment> SyntheticCamera::loadMotion(const std::filesystem::path& file,
                                                       const std::vector<std::string>& pages, std::uint64_t& seed) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot read the motion file");
  std::vector<MotionSegment> out;
  std::string line;
  int number = 0;
  cv::RNG rng(seed);
  while (std::getline(in, line)) {
    ++number;
    const auto fail = [&](const std::string& what) {
      throw std::runtime_error(fmt::format("{}:{}: {}", file.string(), number, what));
    };
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    const auto readCount = [&](std::string_view what) {
      std::string n;
      long v = 0;
      // from_chars stops quietly at the first character that is no digit, so the extra search
      // refuses "12x"; a number too large for long fails through its error code.
      if (!(words >> n) || std::from_chars(n.data(), n.data() + n.size(), v).ec != std::errc() ||
          n.find_first_not_of("0123456789") != std::string::npos || v < 1 || v > 1000000)
        fail(fmt::format("{} needs a number of frames from 1 to 1000000", what));
      return int(v);
    };
    if (word == "seed") {
      unsigned long long s = 0;
      if (!(words >> s)) fail("seed needs a whole number");
      seed = s;
      // Restarts the generator, so random lines after a seed line do not depend on those before
      // it.
      rng = cv::RNG(s);
      continue;
    }
    if (word != "show" && word != "empty" && word != "random")
      fail("unknown word '" + word + "' (expected show, empty, random or seed)");
    const std::string kind = word;
    std::string page;
    if (kind == "show") {
      if (!(words >> page)) fail("show needs a page name");
      if (std::find(pages.begin(), pages.end(), page) == pages.end())
        fail("the scene has no page named '" + page + "'");
    }
    const int frames = readCount(kind);
    // key=value or key=from..to
    Placement from, to;
    // Defaults for a random line, replaced by the keys it names; a hand appears only when asked
    // for. The map iterates in key order, so the draws do not depend on the order the keys are
    // written in.
    std::map<std::string, Range> ranges{{"coverage", {0.1, 0.6}}, {"tilt", {0, 40}},  {"direction", {0, 180}},
                                        {"turn", {-30, 30}},      {"x", {-0.8, 0.8}}, {"y", {-0.8, 0.8}},
                                        {"light", {0.7, 1.3}},    {"blur", {0, 1}},   {"noise", {0, 4}},
                                        {"hand", {0, 0}}};
    while (words >> word) {
      const auto eq = word.find('=');
      if (eq == std::string::npos) fail("expected key=value, found '" + word + "'");
      const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
      if (!field(from, key)) fail("unknown key '" + key + "'");
      // "0.2..0.5" splits into 0.2 and 0.5. Without dots the first substr takes the whole value
      // and both ends are equal, so the value holds still.
      const auto dots = value.find("..");
      double a = 0, b = 0;
      const auto parse = [&](const std::string& s, double& v) {
        char* end = nullptr;
        v = std::strtod(s.c_str(), &end);
        if (s.empty() || *end != '\0' || !std::isfinite(v)) fail("'" + word + "': not a number");
      };
      parse(value.substr(0, dots), a);
      b = a;
      if (dots != std::string::npos) parse(value.substr(dots + 2), b);
      if (key == "coverage" && (a <= 0 || b <= 0 || a > 4 || b > 4)) fail("coverage must lie in (0, 4]");
      if (key == "tilt" && (std::abs(a) > 85 || std::abs(b) > 85)) fail("tilt must lie within 85 degrees");
      if (key == "hand" && (a < 0 || b < 0 || a > 1 || b > 1)) fail("hand must lie in [0, 1]");
      if ((key == "blur" || key == "noise" || key == "light") && (a < 0 || b < 0)) fail(key + " must not be negative");
      *field(from, key) = a;
      *field(to, key) = b;
      // Sorted for random lines, where 40..10 means the same as 10..40; a show line keeps the
      // direction and moves from 40 to 10.
      ranges[key] = {std::min(a, b), std::max(a, b)};
    }
    if (kind == "empty") {
      MotionSegment m;
      m.frames = frames;
      out.push_back(m);
    } else if (kind == "show") {
      MotionSegment m;
      m.frames = frames;
      m.pages = {page};
      m.from = {from};
      m.to = {to};
      out.push_back(m);
    } else {
      // Runs of 12 frames, each a random page held with a small drift.
      if (pages.empty()) fail("random needs a scene with pages");
      // The last run takes what is left: 30 frames become 12, 12 and 6. A page may be drawn twice
      // in a row.
      for (int left = frames; left > 0; left -= 12) {
        MotionSegment m;
        m.frames = std::min(12, left);
        m.pages = {pages[std::size_t(rng.uniform(0, int(pages.size())))]};
        Placement a;
        for (const auto& [key, r] : ranges) *field(a, key) = r.low + (r.high - r.low) * rng.uniform(0.0, 1.0);
        // Only turn, x and y drift within a run; the other values are held. The clamp keeps x and
        // y in the range placePage maps onto the picture.
        Placement b = a;
        b.turn += rng.uniform(-3.0, 3.0);
        b.x = std::clamp(a.x + rng.uniform(-0.1, 0.1), -1.0, 1.0);
        b.y = std::clamp(a.y + rng.uniform(-0.1, 0.1), -1.0, 1.0);
        m.from = {a};
        m.to = {b};
        out.push_back(m);
      }
    }
  }
  // Also reached by a file that holds nothing but comments or seed lines.
  if (out.empty()) throw std::runtime_error(file.string() + ": the motion file has no show, empty or random line");
  return out;
}

}  // namespace platform::vision
