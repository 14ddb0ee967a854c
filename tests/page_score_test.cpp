// The page score: what it says of pages made to fail in known ways.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <tuple>

#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_score.hpp"
#include "platform/backends/vision/tracking_report.hpp"

namespace {

namespace vision = platform::vision;

// A book of five pages: two rich ones, one of a near twin of the first, one
// mostly flat colour with a small drawing in a corner, one a small tile
// repeated over the page.
struct Book {
  Book() {
    const cv::Mat rich = vision::drawPageArt("score/rich", "rich");
    cv::Mat twin = rich.clone();
    cv::putText(twin, "2", {20, 380}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0, 0, 0), 2);
    cv::Mat flat(400, 300, CV_8UC3, cv::Scalar(90, 160, 220));
    cv::resize(vision::drawPageArt("score/corner", "c"), flat(cv::Rect(0, 0, 52, 70)), {52, 70});
    cv::Mat tile;
    cv::resize(vision::drawPageArt("score/tile", "t")(cv::Rect(40, 60, 120, 120)), tile, {50, 50});
    cv::Mat repeated(400, 300, CV_8UC3);
    for (int y = 0; y < 400; y += 50)
      for (int x = 0; x < 300; x += 50) tile.copyTo(repeated(cv::Rect(x, y, 50, 50)));
    std::vector<vision::PageFeatures> features;
    for (const auto& [name, image] : std::vector<std::pair<std::string, cv::Mat>>{
             {"rich", rich}, {"other", vision::drawPageArt("score/other", "other")}, {"twin", twin},
             {"flat", flat}, {"repeated", repeated}}) {
      features.push_back(vision::computePageFeatures(name, image, 0.2));
      art.push_back({name, image, 0.2});
    }
    db = vision::PageDatabase::fromFeatures(std::move(features));
  }
  std::vector<vision::PageScore> score(int threads, const std::vector<vision::SyntheticPage>& pictures) const {
    vision::ScoreSettings settings;
    settings.pictures = 12;
    settings.threads = threads;
    return vision::scorePages(db, pictures, settings);
  }
  std::shared_ptr<const vision::PageDatabase> db;
  std::vector<vision::SyntheticPage> art;
};

const Book& book() {
  static const Book b;
  return b;
}

const std::vector<vision::PageScore>& scoredBook() {
  static const std::vector<vision::PageScore> scores = book().score(3, book().art);
  return scores;
}

const vision::PageScore& page(const std::vector<vision::PageScore>& scores, const std::string& name) {
  return *std::find_if(scores.begin(), scores.end(), [&](const auto& s) { return s.page == name; });
}

TEST(PageScore, NamesWhatMakesAPageWeak) {
  const auto& scores = scoredBook();
  const auto& rich = page(scores, "other");
  EXPECT_FALSE(rich.weak()) << rich.found << " of " << rich.pictures;
  for (const char* weak : {"twin", "flat", "repeated"}) {
    SCOPED_TRACE(weak);
    EXPECT_LT(page(scores, weak).score, rich.score);
    EXPECT_TRUE(page(scores, weak).weak());
  }
  EXPECT_LE(page(scores, "twin").score, 40);
  EXPECT_EQ(page(scores, "twin").problem.rfind("too close to page 'rich'", 0), 0u) << page(scores, "twin").problem;
  const auto& flat = page(scores, "flat");
  EXPECT_LT(flat.found, rich.found);
  EXPECT_NE(flat.problem.find("flat areas"), std::string::npos) << flat.problem;
  EXPECT_NE(flat.problem.find("few corners at small scales"), std::string::npos) << flat.problem;
  EXPECT_LT(flat.smallMatches, rich.smallMatches / 2);
  EXPECT_NE(page(scores, "repeated").problem.find("repeated pattern"), std::string::npos)
      << page(scores, "repeated").problem;
}

TEST(PageScore, ScoreIsTheShareFound) {
  for (const auto& s : scoredBook()) {
    SCOPED_TRACE(s.page);
    EXPECT_EQ(s.pictures, 12);
    EXPECT_DOUBLE_EQ(s.predicted, double(s.found) / s.pictures);
    for (double t : s.terms) {
      EXPECT_GE(t, 0.0);
      EXPECT_LE(t, 1.0);
    }
    if (s.problem.starts_with("too close") || s.problem.starts_with("only")) continue;  // capped
    EXPECT_EQ(s.score, std::lround(100 * std::pow(s.predicted, vision::kScoreExponent)));
    EXPECT_EQ(s.weak(), s.predicted < 0.9) << s.predicted << " " << s.score;
  }
}

// A page's pictures are its own: the same on one thread as on three, and
// with or without the other pages' pictures.
TEST(PageScore, EachPageIsMeasuredOnItsOwn) {
  auto art = book().art;
  art.erase(art.begin() + 1);  // "other"
  const auto alone = book().score(1, art);
  const auto& scores = scoredBook();
  ASSERT_EQ(alone.size(), scores.size());
  for (std::size_t i = 0; i < scores.size(); ++i) {
    SCOPED_TRACE(scores[i].page);
    EXPECT_EQ(alone[i].page, scores[i].page);
    if (scores[i].page == "other") {
      EXPECT_EQ(alone[i].score, 0);
      EXPECT_EQ(alone[i].pictures, 0);
      EXPECT_EQ(alone[i].problem, "no picture of the page to draw");
      continue;
    }
    EXPECT_EQ(alone[i].found, scores[i].found);
    EXPECT_EQ(alone[i].mistaken, scores[i].mistaken);
    EXPECT_EQ(alone[i].score, scores[i].score);
  }
}

// The placements every page is drawn at are the report's 25 %+ pictures up
// to 45 degrees, and as a set as hard as many of them: their mean tilt and
// share with a photograph behind lie far closer to those of a large draw
// than chance would put 96 plain draws.
TEST(PageScore, PlacementsAreAFairSetOfTheReportsPictures) {
  const auto placements = vision::scorePlacements(48, 1, 4);
  ASSERT_EQ(placements.size(), 96u);
  cv::RNG rng(99);
  std::vector<vision::Placement> many;
  while (many.size() < 20000) {
    const vision::Placement p = vision::reportPlacement(rng, true, 4);
    if (p.coverage >= 0.25 && p.tilt <= 45) many.push_back(p);
  }
  const auto mean = [](const std::vector<vision::Placement>& set, double (*of)(const vision::Placement&)) {
    double sum = 0;
    for (const auto& p : set) sum += of(p);
    return sum / double(set.size());
  };
  using Of = double (*)(const vision::Placement&);
  for (const auto& [name, of, spread] : std::vector<std::tuple<const char*, Of, double>>{
           {"tilt", [](const vision::Placement& p) { return p.tilt; }, 13.0},
           {"photograph", [](const vision::Placement& p) { return double(p.background >= 0); }, 0.46}}) {
    SCOPED_TRACE(name);
    // A plain draw of 96 lands within a twentieth of a standard deviation
    // of the large draw's mean in both about one time in seven.
    EXPECT_LT(std::abs(mean(placements, of) - mean(many, of)), 0.05 * spread) << mean(placements, of) << " " << mean(many, of);
  }
  for (const auto& p : placements) {
    EXPECT_GE(p.coverage, 0.25);
    EXPECT_LE(p.tilt, 45.0);
  }
}

TEST(PageScore, JsonCarriesEveryPageAndItsTerms) {
  const auto& scores = scoredBook();
  std::ostringstream out;
  vision::printScoresJson("Book", "Scene \"one\"", scores, out);
  const auto j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["scene"], "Scene \"one\"");
  ASSERT_EQ(j["pages"].size(), scores.size());
  EXPECT_EQ(j["pages"][3]["page"], "flat");
  EXPECT_EQ(j["pages"][3]["score"], scores[3].score);
  EXPECT_EQ(j["pages"][3]["found"], scores[3].found);
  EXPECT_EQ(j["pages"][3]["pictures"], scores[3].pictures);
  EXPECT_EQ(j["pages"][3]["terms"].size(), vision::kTermNames.size());
  EXPECT_DOUBLE_EQ(j["pages"][3]["terms"]["small"].get<double>(), scores[3].terms[0]);
}

}  // namespace
