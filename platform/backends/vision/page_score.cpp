#include "platform/backends/vision/page_score.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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

std::vector<PageScore> scorePages(const PageDatabase& db,
                                  const std::function<void(std::size_t, std::size_t)>& progress) {
  std::vector<PageScore> out;
  const auto matcher = cv::BFMatcher::create(cv::NORM_HAMMING);
  for (std::size_t i = 0; i < db.pages().size(); ++i) {
    const PageFeatures& p = db.pages()[i];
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
      matcher->knnMatch(p.descriptors, p.descriptors, knn, 2);
      int twins = 0;
      for (const auto& m : knn)
        if (m.size() > 1 && m[1].distance < 40 &&
            cv::norm(p.points[std::size_t(m[1].queryIdx)] - p.points[std::size_t(m[1].trainIdx)]) > 8)
          ++twins;
      s.repeated = double(twins) / s.features;
    }
    const auto [other, inliers] = db.closestOther(int(i));
    if (other >= 0) s.closest = db.pages()[std::size_t(other)].name;
    s.sharedInliers = inliers;
    // Shared features in proportion to the page's: the limits below were set
    // for pages of 700 features, and a page keeps twice as many with its
    // softened ones.
    const double shared = inliers * 700.0 / std::max(1, s.features);
    s.flat = flatShare(p.gray);
    s.smallMatches = smallScaleMatches(db, int(i));
    s.terms = {std::min(1.0, s.smallMatches / 400.0),
               std::min(1.0, s.features / 500.0),
               s.spread,
               1.0 - std::min(1.0, s.flat * 2),
               1.0 - std::min(1.0, s.repeated * 4),
               1.0 - std::min(1.0, shared / 40.0)};
    double total = kTermIntercept;
    for (std::size_t t = 0; t < s.terms.size(); ++t) total += kTermWeights[t] * s.terms[t];
    s.predicted = std::clamp(total, 0.0, 1.0);
    s.score = int(std::lround(100 * std::pow(s.predicted, kScoreExponent)));
    if (s.features < kMinPageFeatures) s.score = std::min(s.score, 20);
    if (shared >= 25) s.score = std::min(s.score, 40);
    // Why a weak page is weak: what of it the tracker loses, worst first.
    if (s.features < kMinPageFeatures) {
      s.problem = fmt::format("only {} features", s.features);
    } else if (shared >= 25) {
      s.problem = fmt::format("too close to page '{}' ({} features fit it)", s.closest, inliers);
    } else if (s.weak()) {
      std::vector<std::string> why;
      if (s.spread < 0.5) why.push_back("features bunched in part of the page");
      if (s.flat > 0.25) why.push_back(fmt::format("flat areas ({:.0f} % of the page)", 100 * s.flat));
      if (s.repeated > 0.2)
        why.push_back(fmt::format("repeated pattern ({:.0f} % of its features have a twin)", 100 * s.repeated));
      if (shared >= 20) why.push_back(fmt::format("close to page '{}' ({} features fit it)", s.closest, inliers));
      // What the score weighs most, and what is left when nothing else stands out.
      if (s.smallMatches < 240 || why.empty())
        why.insert(why.begin(), fmt::format("few corners at small scales ({} found again)", s.smallMatches));
      for (const auto& w : why) s.problem += (s.problem.empty() ? "" : "; ") + w;
    }
    out.push_back(std::move(s));
    if (progress) progress(i + 1, db.pages().size());
  }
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
                   {"terms", terms}});
  }
  out << nlohmann::json{{"book", book}, {"scene", scene}, {"pages", all}}.dump() << '\n';
}

}  // namespace platform::vision
