// Page pictures as .png, .jpg or .jpeg: every command that reads a book's
// pages takes any of them, and a page with pictures of two kinds is named.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_database.hpp"
#include "page_book_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace vision = platform::vision;
using enginetest::CliRun;
using enginetest::runArbook;

// A three-page book; `kind` is the pictures' extension.
class PageKinds : public ::testing::TestWithParam<std::string> {
 protected:
  // A fatal failure while the book is written also keeps the test body from running. The key
  // "kinds" has to match the one in picture().
  void SetUp() override { enginetest::writePageBook(dir, {"owl", "fox", "hen"}, "kinds", GetParam()); }
  // A second picture of `page`, of another kind.
  void picture(const std::string& page, const std::string& kind) const {
    // Drawn from the same key as the page's first picture, so the two files show the same art and
    // clash by name alone.
    ASSERT_TRUE(cv::imwrite((dir.path() / "pages/Book" / (page + kind)).string(),
                            vision::drawPageArt("kinds/" + page, page)));
  }
  CliRun arbook(std::vector<std::string> args) const {
    // `args` is taken by value so that the content folder can be added after the command's own
    // words.
    args.insert(args.end(), {"--content", dir.path().string()});
    return runArbook(args);
  }
  enginetest::ScratchFolder dir;
};

TEST_P(PageKinds, EveryCommandReadsThePages) {
  const platform::Content content = platform::Content::load(dir.path());
  EXPECT_EQ(vision::pageImageFile(content, "Book", "fox"), dir.path() / "pages/Book" / ("fox" + GetParam()));

  const CliRun score = arbook({"pages", "score", "--scene", "Book", "--pictures", "4"});
  EXPECT_EQ(score.status, 0) << score.err;
  // Even a warning on a successful run fails here.
  EXPECT_EQ(score.err, "");
  for (const char* page : {"owl", "fox", "hen"}) EXPECT_NE(score.out.find(page), std::string::npos) << score.out;
  // A cache was written, and it is used the second time.
  EXPECT_TRUE(fs::exists(dir.path() / "pages/Book/.features-v1.bin"));

  const CliRun run = arbook({"run", "--scene", "Book", "--synthetic", "hold:fox", "--frames", "6", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The leading space keeps a count such as 11 from matching.
  EXPECT_NE(run.out.find(" 1 pages found"), std::string::npos) << run.out;

  const CliRun report = arbook({"tracking-report", "--scene", "Book", "--other", "", "--shots", "6", "--empty", "4",
                                "--departures", "0", "--level", "easy", "--no-baseline"});
  EXPECT_EQ(report.status, 0) << report.err;

  const fs::path pdf = dir.path() / "book.pdf";
  const CliRun print = arbook({"pages", "print", "--scene", "Book", "--out", pdf.string()});
  EXPECT_EQ(print.status, 0) << print.err;
  EXPECT_TRUE(fs::exists(pdf));
}

TEST_P(PageKinds, TwoPicturesOfOnePageAreNamedAndNothingRuns) {
  // The added kind always differs from the book's own: .jpg beside .png, and .png beside .jpg or
  // .jpeg.
  picture("fox", ".png" == GetParam() ? ".jpg" : ".png");
  // The message names the .png first, whichever file was written first: a .jpeg book gives
  // "fox.png and fox.jpeg".
  const std::string both = GetParam() == ".png" ? "fox.png and fox.jpg" : "fox.png and fox" + GetParam();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"pages", "score", "--scene", "Book"},
        std::vector<std::string>{"run", "--scene", "Book", "--synthetic", "--frames", "2", "--quiet"},
        std::vector<std::string>{"tracking-report", "--scene", "Book", "--other", "", "--shots", "1"}}) {
    SCOPED_TRACE(args[0]);
    const CliRun r = arbook(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("page 'fox' has two pictures, " + both + ": keep one"), std::string::npos) << r.err;
    // One newline means the message is a single line, with no second complaint after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const CliRun check = arbook({"check"});
  // Unlike the commands above, which stop with status 2 and write to stderr, check lists the clash
  // among its results on stdout and ends with 1. Its text puts the folder before the first name
  // only.
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("page 'fox' has two pictures, pages/Book/" + both + ": keep one"), std::string::npos)
      << check.out;
}

// Test names may hold only letters, digits and underscores, so the dot is cut off: ".png" becomes
// "png".
INSTANTIATE_TEST_SUITE_P(, PageKinds, ::testing::Values(".png", ".jpg", ".jpeg"),
                         [](const auto& info) { return info.param.substr(1); });

}  // namespace
