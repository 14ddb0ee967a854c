#pragma once
// How well each page of a book will track, 0 to 100: the page drawn through
// the hard synthetic camera in a fixed, seeded set of pictures where it
// fills a quarter of the picture or more, tilted up to 45 degrees, and the
// share of them the tracker finds it in. Its features say why a weak page
// is weak: how many survive the page seen small and poorly, how many there
// are, how evenly spread over the page, flat areas, how many repeat a
// pattern of the same page, and how close the page comes to another page.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"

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
  // Each reason's measure 0..1 (1 the best), in the order of kTermNames.
  std::array<double, 6> terms{};
  int pictures = 0;       // pictures of the page drawn through the hard camera
  int found = 0;          // of them, those the tracker found it in
  int mistaken = 0;       // of them, those in which it reported another page
  std::string mistakenFor;  // the other page it reported most often
  double predicted = 0.0;  // found / pictures: the share it is found in
  std::string problem;    // empty, or why the page is weak
  bool weak() const { return score < kWeakScore; }
  static constexpr int kWeakScore = 50;
};

// The measures behind the reasons: features found again at small scale,
// features at full size, their spread, flat areas, repeats, closeness to
// another page.
inline constexpr std::array<const char*, 6> kTermNames{"small", "features", "spread", "flat", "repeated", "closeness"};
// The score is 100 * predicted ** kScoreExponent: a page found in 90 % of
// the pictures scores 50, the edge of weak; one found in all of them 100.
inline constexpr double kScoreExponent = 6.5788;  // log(0.5) / log(0.9)

// How the pages are measured.
struct ScoreSettings {
  int pictures = 48;               // pictures of each page, every one a fresh start of the tracker
  std::uint64_t seed = 1;          // the same placements for every page of every book
  std::vector<cv::Mat> backgrounds;  // photographs behind the page in 7 pictures of 10 (none: the drawn desk)
  int threads = 0;                 // pages measured side by side; 0: one a core, at most kMaxScoreThreads
  TrackerSettings tracker;
};
inline constexpr int kMaxScoreThreads = 16;

// The page drawn into a 640x480 picture as the hard camera might show it at
// a quarter of the picture (face-on, then tilted): how many of that
// picture's features the candidate step gives back to the page, where the
// page was drawn.
int smallScaleMatches(const PageDatabase& pages, int page);

// The placements a page is drawn at, the same for every page: drawn as the
// accuracy report draws its pictures of the hard camera (`backgrounds`
// photographs behind), those filling a quarter of the picture or more and
// tilted up to 45 degrees; of each 16 drawn, the one that keeps the means
// of what makes a picture hard (tilt, light, hand, bend, glare, blur,
// noise, size, background...) over those taken closest to those of all
// drawn. Twice `count` of them, for the pictures a page leaves out because
// it shows less than a quarter of the picture.
std::vector<Placement> scorePlacements(int count, std::uint64_t seed, int backgrounds);

// Every page of `pages` that has a picture in `art` (by name; the others
// score 0, "no picture"). `progress`, when given, hears of every page
// scored (done, total), from any thread but one call at a time.
std::vector<PageScore> scorePages(const std::shared_ptr<const PageDatabase>& pages,
                                  const std::vector<SyntheticPage>& art, const ScoreSettings& settings = {},
                                  const std::function<void(std::size_t, std::size_t)>& progress = {});
// The table, then the weak pages by name.
void printScores(const std::vector<PageScore>& scores, std::ostream& out);
// One line of JSON for a book: {"book", "scene", "pages": [one object a
// page, with its figures and terms]}.
void printScoresJson(const std::string& book, const std::string& scene, const std::vector<PageScore>& scores,
                     std::ostream& out);

}  // namespace platform::vision
