// The page score: what it says of pages made to fail in known ways.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_score.hpp"

namespace {

namespace vision = platform::vision;

// A book of five pages: two rich ones, one of a near twin of the first, one
// mostly flat colour with a small drawing in a corner, one a small tile
// repeated over the page.
const std::vector<vision::PageScore>& scoredBook() {
  static const std::vector<vision::PageScore> scores = [] {
    const cv::Mat rich = vision::drawPageArt("score/rich", "rich");
    cv::Mat twin = rich.clone();
    cv::putText(twin, "2", {20, 380}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0, 0, 0), 2);
    cv::Mat flat(400, 300, CV_8UC3, cv::Scalar(90, 160, 220));
    cv::resize(vision::drawPageArt("score/corner", "c"), flat(cv::Rect(0, 0, 75, 100)), {75, 100});
    cv::Mat tile;
    cv::resize(vision::drawPageArt("score/tile", "t")(cv::Rect(40, 60, 120, 120)), tile, {50, 50});
    cv::Mat repeated(400, 300, CV_8UC3);
    for (int y = 0; y < 400; y += 50)
      for (int x = 0; x < 300; x += 50) tile.copyTo(repeated(cv::Rect(x, y, 50, 50)));
    std::vector<vision::PageFeatures> pages;
    for (const auto& [name, image] : std::vector<std::pair<std::string, cv::Mat>>{
             {"rich", rich}, {"other", vision::drawPageArt("score/other", "other")}, {"twin", twin},
             {"flat", flat}, {"repeated", repeated}})
      pages.push_back(vision::computePageFeatures(name, image, 0.2));
    return vision::scorePages(*vision::PageDatabase::fromFeatures(std::move(pages)));
  }();
  return scores;
}

const vision::PageScore& page(const std::vector<vision::PageScore>& scores, const std::string& name) {
  return *std::find_if(scores.begin(), scores.end(), [&](const auto& s) { return s.page == name; });
}

TEST(PageScore, NamesWhatMakesAPageWeak) {
  const auto scores = scoredBook();
  const auto& rich = page(scores, "other");
  for (const char* weak : {"twin", "flat", "repeated"}) {
    SCOPED_TRACE(weak);
    EXPECT_LT(page(scores, weak).score, rich.score);
    EXPECT_TRUE(page(scores, weak).weak());
  }
  EXPECT_LE(page(scores, "twin").score, 40);
  EXPECT_EQ(page(scores, "twin").problem.rfind("too close to page 'rich'", 0), 0u) << page(scores, "twin").problem;
  EXPECT_NE(page(scores, "flat").problem.find("flat areas"), std::string::npos) << page(scores, "flat").problem;
  EXPECT_NE(page(scores, "flat").problem.find("few corners at small scales"), std::string::npos);
  EXPECT_LT(page(scores, "flat").smallMatches, rich.smallMatches / 2);
  EXPECT_NE(page(scores, "repeated").problem.find("repeated pattern"), std::string::npos)
      << page(scores, "repeated").problem;
}

TEST(PageScore, FiftyIsWhereNinetyPercentFoundIsPredicted) {
  for (const auto& s : scoredBook()) {
    SCOPED_TRACE(s.page);
    if (s.problem.starts_with("too close") || s.problem.starts_with("only")) continue;  // capped
    EXPECT_EQ(s.weak(), s.predicted < 0.9) << s.predicted << " " << s.score;
    double total = vision::kTermIntercept;
    for (std::size_t t = 0; t < s.terms.size(); ++t) {
      EXPECT_GE(s.terms[t], 0.0);
      EXPECT_LE(s.terms[t], 1.0);
      total += vision::kTermWeights[t] * s.terms[t];
    }
    EXPECT_NEAR(s.predicted, std::clamp(total, 0.0, 1.0), 1e-9);
  }
}

TEST(PageScore, JsonCarriesEveryPageAndItsTerms) {
  const auto scores = scoredBook();
  std::ostringstream out;
  vision::printScoresJson("Book", "Scene \"one\"", scores, out);
  const auto j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["scene"], "Scene \"one\"");
  ASSERT_EQ(j["pages"].size(), scores.size());
  EXPECT_EQ(j["pages"][3]["page"], "flat");
  EXPECT_EQ(j["pages"][3]["score"], scores[3].score);
  EXPECT_EQ(j["pages"][3]["terms"].size(), vision::kTermNames.size());
  EXPECT_DOUBLE_EQ(j["pages"][3]["terms"]["small"].get<double>(), scores[3].terms[0]);
}

}  // namespace
