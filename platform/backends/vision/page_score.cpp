#include "platform/backends/vision/page_score.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <opencv2/features2d.hpp>

namespace platform::vision {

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
    const double f = std::min(1.0, s.features / 500.0);
    const double r = 1.0 - std::min(1.0, s.repeated * 4);
    const double c = 1.0 - std::min(1.0, inliers / 40.0);
    s.score = int(std::lround(100 * (0.35 * f + 0.25 * s.spread + 0.2 * r + 0.2 * c)));
    if (s.features < kMinPageFeatures) s.score = std::min(s.score, 20);
    if (inliers >= 25) s.score = std::min(s.score, 40);
    // The worst reason first.
    if (s.features < kMinPageFeatures) s.problem = fmt::format("only {} features", s.features);
    else if (inliers >= 25) s.problem = fmt::format("too much like page '{}'", s.closest);
    else if (s.spread < 0.5) s.problem = "features bunched in part of the page";
    else if (s.repeated > 0.15) s.problem = "repeated patterns";
    else if (s.features < 250) s.problem = "few features";
    out.push_back(std::move(s));
    if (progress) progress(i + 1, db.pages().size());
  }
  return out;
}

void printScores(const std::vector<PageScore>& scores, std::ostream& out) {
  out << fmt::format("{:<22} {:>5} {:>8} {:>6} {:>8}  {}\n", "page", "score", "features", "spread", "repeated",
                     "closest page (shared)");
  for (const auto& s : scores)
    out << fmt::format("{:<22} {:>5} {:>8} {:>6.2f} {:>8.2f}  {} ({})\n", s.page, s.score, s.features, s.spread,
                       s.repeated, s.closest.empty() ? "-" : s.closest, s.sharedInliers);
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

}  // namespace platform::vision
