#include "platform/backends/vision/page_score.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/backends/vision/tracking_report.hpp"

namespace platform::vision {

namespace {

// Share of the working picture's 8x8 cells whose grey levels hardly vary:
// a flat colour gives the tracker nothing to hold on to.
double flatShare(const cv::Mat& gray) {
  if (gray.empty()) return 0.0;
  int flat = 0;
  for (int cy = 0; cy < 8; ++cy)
    for (int cx = 0; cx < 8; ++cx) {
      const cv::Rect cell(cx * gray.cols / 8, cy * gray.rows / 8, std::max(1, gray.cols / 8),
                          std::max(1, gray.rows / 8));
      cv::Scalar mean, deviation;
      cv::meanStdDev(gray(cell & cv::Rect(0, 0, gray.cols, gray.rows)), mean, deviation);
      flat += deviation[0] < 8.0;
    }
  return flat / 64.0;
}

// What makes a picture hard to find a page in, as numbers, each also
// squared: the means of these over a set of placements say how hard the
// set is and how widely its pictures vary.
std::vector<double> hardness(const Placement& p, int backgrounds) {
  const double plain[] = {p.tilt,  p.light, p.hand,  p.bend,  p.glare, p.motion, p.defocus,
                          p.coverage, p.noise, p.shot / std::max(0.2, p.light), p.blur, p.jpeg, p.x, p.y};
  std::vector<double> f;
  for (double v : plain) f.insert(f.end(), {v, v * v});
  for (int b = -1; b < backgrounds; ++b) f.push_back(p.background == b);
  return f;
}

}  // namespace

std::vector<Placement> scorePlacements(int count, std::uint64_t seed, int backgrounds) {
  constexpr std::size_t kChoice = 16;  // placements drawn for each one taken
  const std::size_t wanted = std::size_t(std::max(1, count)) * 2, pool = wanted * kChoice;
  cv::RNG rng(seed);
  std::vector<Placement> drawn;
  std::vector<std::vector<double>> features;
  for (std::size_t tries = 0; drawn.size() < pool && tries < pool * 100; ++tries) {
    const Placement p = reportPlacement(rng, true, backgrounds);
    if (p.coverage < 0.25 || p.tilt > 45) continue;
    drawn.push_back(p);
    features.push_back(hardness(p, backgrounds));
  }
  if (drawn.size() < kChoice) return drawn;
  // Each measure in the pool's standard deviations from the pool's mean.
  const std::size_t n = features.front().size();
  for (std::size_t k = 0; k < n; ++k) {
    double mean = 0, square = 0;
    for (const auto& f : features) mean += f[k];
    mean /= double(drawn.size());
    for (const auto& f : features) square += (f[k] - mean) * (f[k] - mean);
    const double deviation = std::sqrt(square / double(drawn.size()));
    for (auto& f : features) f[k] = deviation > 0 ? (f[k] - mean) / deviation : 0.0;
  }
  // Of each kChoice in turn, the one that brings the means of those taken
  // closest to the pool's: at every length a fair sample, not a lucky or
  // an unlucky one.
  std::vector<Placement> out;
  std::vector<double> sum(n, 0.0);
  for (std::size_t first = 0; first + kChoice <= drawn.size(); first += kChoice) {
    std::size_t best = first;
    double bestGap = -1;
    for (std::size_t i = first; i < first + kChoice; ++i) {
      double gap = 0;
      for (std::size_t k = 0; k < n; ++k) gap += (sum[k] + features[i][k]) * (sum[k] + features[i][k]);
      if (bestGap < 0 || gap < bestGap) best = i, bestGap = gap;
    }
    for (std::size_t k = 0; k < n; ++k) sum[k] += features[best][k];
    out.push_back(drawn[best]);
  }
  return out;
}

namespace {

// What the tracker made of one page's pictures.
struct Measured {
  int pictures = 0, found = 0, mistaken = 0;
  std::map<int, int> mistakenAs;  // other page -> pictures
};

// The page drawn through the hard camera at `placements` in turn, each
// picture looked at from a fresh start, until `s.pictures` pictures show it
// filling a quarter of the picture or more (as the report counts them).
Measured measure(PageFinder& finder, int index, const SyntheticPage& art, const std::vector<Placement>& placements,
                 const ScoreSettings& s) {
  SyntheticCamera camera({art}, finder.intrinsics(), {}, s.seed);
  camera.setBackgrounds(s.backgrounds);
  CameraFrame frame;
  Measured m;
  for (std::size_t i = 0; i < placements.size() && m.pictures < s.pictures; ++i) {
    camera.render({0}, {placements[i]}, i, frame);
    if (frame.truth.empty() || frame.truth.front().coverage < 0.25) continue;
    finder.reset();
    finder.process(frame.image);
    ++m.pictures;
    bool right = false, wrong = false;
    for (const PageTrack& t : finder.tracks()) {
      if (t.page == index) {
        right = true;
      } else if (!wrong) {
        wrong = true;
        ++m.mistakenAs[t.page];
      }
    }
    m.found += right;
    m.mistaken += wrong;
  }
  return m;
}

}  // namespace

int smallScaleMatches(const PageDatabase& db, int index) {
  const PageFeatures& page = db.pages()[std::size_t(index)];
  if (page.gray.empty() || page.keypoints.empty()) return 0;
  const cv::Size picture(640, 480);
  // A quarter of the picture's area, centred.
  const double w0 = page.gray.cols, h0 = page.gray.rows;
  const double k = std::sqrt(0.25 * picture.area() / (w0 * h0));
  const double w = w0 * k, h = h0 * k, x0 = (picture.width - w) / 2, y0 = (picture.height - h) / 2;
  const std::vector<cv::Point2f> from{{0, 0}, {float(w0), 0}, {float(w0), float(h0)}, {0, float(h0)}};
  // Face-on, then turned about 40 degrees about its upright axis (far side shorter).
  const std::vector<std::vector<cv::Point2f>> views{
      {{float(x0), float(y0)}, {float(x0 + w), float(y0)}, {float(x0 + w), float(y0 + h)}, {float(x0), float(y0 + h)}},
      {{float(x0 + 0.1 * w), float(y0)},
       {float(x0 + 0.87 * w), float(y0 + 0.12 * h)},
       {float(x0 + 0.87 * w), float(y0 + 0.88 * h)},
       {float(x0 + 0.1 * w), float(y0 + h)}}};
  const auto orb = makePictureOrb(1000);
  cv::RNG rng(std::uint64_t(index) * 7919u + 1u);
  std::vector<int> votes;
  std::vector<PageDatabase::Match> matches;
  int found = 0;
  for (const auto& to : views) {
    const cv::Matx33d H = cv::getPerspectiveTransform(from, to);
    cv::Mat shown(picture, CV_8UC1, cv::Scalar(110));
    cv::warpPerspective(page.gray, shown, H, picture, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    // Dim, soft and noisy, stored as a phone stores it.
    cv::GaussianBlur(shown, shown, cv::Size(), 1.2);
    cv::Mat noisy;
    shown.convertTo(noisy, CV_32F, 0.55, 30);
    cv::Mat noise(picture, CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    noisy += noise;
    noisy.convertTo(shown, CV_8U);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", shown, jpeg, {cv::IMWRITE_JPEG_QUALITY, 70});
    shown = cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE);
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    orb->detectAndCompute(shown, cv::noArray(), keypoints, descriptors);
    db.match(descriptors, votes, matches);
    for (std::size_t r = 0; r < matches.size(); ++r) {
      if (matches[r].page != index) continue;
      const cv::Point2f p = page.points[std::size_t(matches[r].row)];
      const cv::Vec3d q = H * cv::Vec3d(p.x, p.y, 1.0);
      found += cv::norm(cv::Point2d(q[0] / q[2], q[1] / q[2]) - cv::Point2d(keypoints[r].pt)) < 4.0;
    }
  }
  return found;
}

namespace {

PageScore scorePage(const PageDatabase& db, int i, const std::vector<SyntheticPage>& art,
                    const std::vector<Placement>& placements, const ScoreSettings& settings, PageFinder& finder,
                    const cv::DescriptorMatcher& matcher) {
  const PageFeatures& p = db.pages()[std::size_t(i)];
  PageScore s;
  s.page = p.name;
  s.features = int(p.keypoints.size());
  // Spread: cells of a 4x4 grid holding at least a fair share of the features.
  int cells[16] = {};
  for (const auto& pt : p.points) {
    const int cx = std::clamp(int(pt.x * 4 / p.imageSize.width), 0, 3);
    const int cy = std::clamp(int(pt.y * 4 / p.imageSize.height), 0, 3);
    ++cells[cy * 4 + cx];
  }
  const int fair = std::max(3, s.features / 64);
  s.spread = double(std::count_if(std::begin(cells), std::end(cells), [&](int c) { return c >= fair; })) / 16.0;
  // Repetition: a feature whose nearest other feature on the same page looks alike.
  if (s.features > 1) {
    std::vector<std::vector<cv::DMatch>> knn;
    matcher.knnMatch(p.descriptors, p.descriptors, knn, 2);
    int twins = 0;
    for (const auto& m : knn)
      if (m.size() > 1 && m[1].distance < 40 &&
          cv::norm(p.points[std::size_t(m[1].queryIdx)] - p.points[std::size_t(m[1].trainIdx)]) > 8)
        ++twins;
    s.repeated = double(twins) / s.features;
  }
  const auto [other, inliers] = db.closestOther(i);
  if (other >= 0) s.closest = db.pages()[std::size_t(other)].name;
  s.sharedInliers = inliers;
  // Shared features in proportion to the page's: the limits below were set
  // for pages of 700 features, and a page keeps twice as many with its
  // softened ones.
  const double shared = inliers * 700.0 / std::max(1, s.features);
  s.flat = flatShare(p.gray);
  s.smallMatches = smallScaleMatches(db, i);
  s.terms = {std::min(1.0, s.smallMatches / 400.0),
             std::min(1.0, s.features / 500.0),
             s.spread,
             1.0 - std::min(1.0, s.flat * 2),
             1.0 - std::min(1.0, s.repeated * 4),
             1.0 - std::min(1.0, shared / 40.0)};
  const auto picture =
      std::find_if(art.begin(), art.end(), [&](const SyntheticPage& a) { return a.name == p.name && !a.image.empty(); });
  if (picture != art.end()) {
    const Measured m = measure(finder, i, *picture, placements, settings);
    s.pictures = m.pictures;
    s.found = m.found;
    s.mistaken = m.mistaken;
    const auto most = std::max_element(m.mistakenAs.begin(), m.mistakenAs.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != m.mistakenAs.end()) s.mistakenFor = db.pages()[std::size_t(most->first)].name;
  }
  s.predicted = s.pictures ? double(s.found) / s.pictures : 0.0;
  s.score = int(std::lround(100 * std::pow(s.predicted, kScoreExponent)));
  if (s.features < kMinPageFeatures) s.score = std::min(s.score, 20);
  if (shared >= 25) s.score = std::min(s.score, 40);
  // Why a weak page is weak: what of it the tracker loses, worst first.
  if (s.features < kMinPageFeatures) {
    s.problem = fmt::format("only {} features", s.features);
  } else if (picture == art.end()) {
    s.problem = "no picture of the page to draw";
  } else if (s.pictures == 0) {
    s.problem = "never fills a quarter of the picture";
  } else if (s.weak()) {
    std::vector<std::string> why;
    if (s.mistaken * 10 >= s.pictures)
      why.push_back(fmt::format("taken for page '{}' ({} of {} pictures)", s.mistakenFor, s.mistaken, s.pictures));
    if (s.spread < 0.5) why.push_back("features bunched in part of the page");
    if (s.flat > 0.25) why.push_back(fmt::format("flat areas ({:.0f} % of the page)", 100 * s.flat));
    if (s.repeated > 0.2)
      why.push_back(fmt::format("repeated pattern ({:.0f} % of its features have a twin)", 100 * s.repeated));
    if (shared >= 20 && shared < 25)
      why.push_back(fmt::format("close to page '{}' ({} features fit it)", s.closest, inliers));
    // What loses most pages, and what is left when nothing else stands out.
    if (s.smallMatches < 240 || (why.empty() && shared < 25))
      why.insert(why.begin() + (s.mistaken * 10 >= s.pictures ? 1 : 0),
                 fmt::format("few corners at small scales ({} found again)", s.smallMatches));
    if (shared >= 25)
      why.insert(why.begin(), fmt::format("too close to page '{}' ({} features fit it)", s.closest, inliers));
    for (const auto& w : why) s.problem += (s.problem.empty() ? "" : "; ") + w;
  }
  return s;
}

}  // namespace

std::vector<PageScore> scorePages(const std::shared_ptr<const PageDatabase>& pages,
                                  const std::vector<SyntheticPage>& art, const ScoreSettings& settings,
                                  const std::function<void(std::size_t, std::size_t)>& progress) {
  const PageDatabase& db = *pages;
  const std::size_t count = db.pages().size();
  std::vector<PageScore> out(count);
  // Pages are measured side by side, each thread with its own tracker.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::clamp<std::size_t>(
      settings.threads > 0 ? std::size_t(settings.threads) : std::min<std::size_t>(cores, kMaxScoreThreads), 1,
      std::max<std::size_t>(1, count));
  const Intrinsics lens = Intrinsics::fromFieldOfView(cv::Size(640, 480), 60.0);
  const std::vector<Placement> placements =
      scorePlacements(settings.pictures, settings.seed, int(settings.backgrounds.size()));
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::mutex mutex;
  const auto work = [&] {
    // The database keeps scratch space for its look-ups: a copy for each
    // thread (the features themselves are shared, not copied).
    const auto own = threads > 1 ? std::make_shared<const PageDatabase>(db) : pages;
    PageFinder finder(own, lens, settings.tracker);
    const auto matcher = cv::BFMatcher::create(cv::NORM_HAMMING);
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        out[i] = scorePage(*own, int(i), art, placements, settings, finder, *matcher);
      } catch (const std::exception& e) {
        // One page that cannot be measured leaves the others scored.
        out[i] = PageScore{};
        out[i].page = db.pages()[i].name;
        out[i].problem = fmt::format("could not be measured: {}", e.what());
      }
      const std::lock_guard lock(mutex);
      ++done;
      if (progress) progress(done, count);
    }
  };
  // OpenCV's own threads would only wait on each other's: each page's
  // pictures are drawn and looked at on one thread.
  struct SerialOpenCv {
    int before = cv::getNumThreads();
    SerialOpenCv() { cv::setNumThreads(1); }
    ~SerialOpenCv() { cv::setNumThreads(before); }
  };
  std::optional<SerialOpenCv> serial;
  if (threads > 1) serial.emplace();
  std::vector<std::thread> pool;
  try {
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those there are share the pages.
  }
  work();
  for (auto& t : pool) t.join();
  return out;
}

void printScores(const std::vector<PageScore>& scores, std::ostream& out) {
  out << fmt::format("{:<22} {:>5} {:>6} {:>8} {:>5} {:>6} {:>4} {:>8}  {}\n", "page", "score", "found", "features",
                     "small", "spread", "flat", "repeated", "closest page (shared)");
  for (const auto& s : scores)
    out << fmt::format("{:<22} {:>5} {:>5.0f}% {:>8} {:>5} {:>6.2f} {:>4.2f} {:>8.2f}  {} ({})\n", s.page, s.score,
                       100 * s.predicted, s.features, s.smallMatches, s.spread, s.flat, s.repeated,
                       s.closest.empty() ? "-" : s.closest, s.sharedInliers);
  std::vector<const PageScore*> weak;
  for (const auto& s : scores)
    if (s.weak()) weak.push_back(&s);
  if (weak.empty()) {
    out << "no weak pages\n";
    return;
  }
  out << fmt::format("weak pages ({} below {}):\n", weak.size(), PageScore::kWeakScore);
  for (const auto* s : weak)
    out << fmt::format("  {} ({}): {}\n", s->page, s->score, s->problem.empty() ? "low score" : s->problem);
}

void printScoresJson(const std::string& book, const std::string& scene, const std::vector<PageScore>& scores,
                     std::ostream& out) {
  nlohmann::json all = nlohmann::json::array();
  for (const auto& s : scores) {
    nlohmann::json terms = nlohmann::json::object();
    for (std::size_t t = 0; t < s.terms.size(); ++t) terms[kTermNames[t]] = s.terms[t];
    all.push_back({{"page", s.page},
                   {"score", s.score},
                   {"weak", s.weak()},
                   {"predicted", s.predicted},
                   {"problem", s.problem},
                   {"features", s.features},
                   {"small", s.smallMatches},
                   {"spread", s.spread},
                   {"flat", s.flat},
                   {"repeated", s.repeated},
                   {"closest", s.closest},
                   {"shared", s.sharedInliers},
                   {"pictures", s.pictures},
                   {"found", s.found},
                   {"mistaken", s.mistaken},
                   {"mistakenFor", s.mistakenFor},
                   {"terms", terms}});
  }
  out << nlohmann::json{{"book", book}, {"scene", scene}, {"pages", all}}.dump() << '\n';
}

}  // namespace platform::vision
