#pragma once
// How well each page of a book will track, 0 to 100, from its features:
// how many survive the page seen small and poorly, how many there are, how
// evenly spread over the page, flat areas, how many repeat a pattern of the
// same page, and how close the page comes to another page of the book.
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/vision/page_database.hpp"

namespace platform::vision {

struct PageScore {
  std::string page;
  int score = 0;          // 0..100
  int features = 0;
  double spread = 0.0;    // share of the page's 4x4 cells holding features
  double repeated = 0.0;  // share of features with a twin elsewhere on the page
  std::string closest;    // the most similar other page
  int sharedInliers = 0;  // features of this page that one homography fits onto it
  double flat = 0.0;      // share of the page's 8x8 cells with next to no contrast
  int smallMatches = 0;   // features found again where the page fills a quarter of a dim, blurred picture
  // Each term 0..1 as it goes into the score (1 the best), in the order of kTermWeights.
  std::array<double, 6> terms{};
  double predicted = 0.0;  // share of pictures it should be found in (hard camera, 25 %+, up to 45 degrees)
  std::string problem;    // empty, or why the page is weak
  bool weak() const { return score < kWeakScore; }
  static constexpr int kWeakScore = 50;
};

// The terms of the score, and the weight of each: features found again at
// small scale, features at full size, their spread, flat areas, repeats,
// closeness to another page. Together with kTermIntercept they predict the
// share of pictures the page is found in on the hard camera where it fills
// a quarter of the picture or more, tilted up to 45 degrees; the weights
// are fit to that share as measured for half of the bundled pages and
// checked on the other half (tools/score_vs_recall.py, docs/tracking.md).
inline constexpr std::array<const char*, 6> kTermNames{"small", "features", "spread", "flat", "repeated", "closeness"};
inline constexpr std::array<double, 6> kTermWeights{0.4649, 0.1958, 0.2035, 0.0, 0.0, 0.0054};
inline constexpr double kTermIntercept = 0.1958;
// The score is 100 * predicted ** kScoreExponent: a page predicted to be
// found in 90 % of those pictures scores 50, the edge of weak.
inline constexpr double kScoreExponent = 6.5788;  // log(0.5) / log(0.9)

// The page drawn into a 640x480 picture as the hard camera might show it at
// a quarter of the picture (face-on, then tilted): how many of that
// picture's features the candidate step gives back to the page, where the
// page was drawn.
int smallScaleMatches(const PageDatabase& pages, int page);

// `progress`, when given, hears of every page scored (done, total).
std::vector<PageScore> scorePages(const PageDatabase& pages,
                                  const std::function<void(std::size_t, std::size_t)>& progress = {});
// The table, then the weak pages by name.
void printScores(const std::vector<PageScore>& scores, std::ostream& out);
// One line of JSON for a book: {"book", "scene", "pages": [one object a
// page, with its figures and terms]}.
void printScoresJson(const std::string& book, const std::string& scene, const std::vector<PageScore>& scores,
                     std::ostream& out);

}  // namespace platform::vision
