#pragma once
// How well each page of a book will track, 0 to 100, from its features:
// how many, how evenly spread over the page, how many repeat a pattern of
// the same page, and how close the page comes to another page of the book.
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
  std::string problem;    // empty, or why the page is weak
  bool weak() const { return score < kWeakScore; }
  static constexpr int kWeakScore = 50;
};

// `progress`, when given, hears of every page scored (done, total).
std::vector<PageScore> scorePages(const PageDatabase& pages,
                                  const std::function<void(std::size_t, std::size_t)>& progress = {});
// The table, then the weak pages by name.
void printScores(const std::vector<PageScore>& scores, std::ostream& out);

}  // namespace platform::vision
