// The accuracy report on a folder of one's own pictures and its truth file.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <regex>

#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/truth_file.hpp"
#include "platform/core/file_read.hpp"
#include "page_book_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace vision = platform::vision;
using enginetest::CliRun;
using enginetest::runArbook;

// Checks the truth file's parser and the command's accuracy report against each other. The parser
// tests work on text in memory: bad lines must fail with the file and line named, and good text
// must survive being formatted and parsed again. The report tests let the command write pictures
// and their truth into a scratch folder, then run it again on that folder. Between runs they
// change only the truth, never the pictures, so a changed figure comes from the changed truth. The
// figures are read back out of the printed text by row label.
TEST(TruthFile, BadLinesNameTheFileAndTheLine) {
  const std::string good = "a.jpg,owl,10,10,100,10,100,150,10,150\n";
  const struct {
    std::string text, error;
  } cases[] = {
      {good + "b.jpg,owl,10,10\n", "truth.csv:2: expected picture,page and 8 corner coordinates"},
      {"# comment\n\nb.jpg,owl,1,2,3,4,5,6,7\n", "truth.csv:3: expected"},
      {"a.jpg,owl,10,10,100,ten,100,150,10,150\n", "truth.csv:1: y2 'ten' is not a number"},
      {"a.jpg,owl,10,10,100,nan,100,150,10,150\n", "truth.csv:1: y2 'nan'"},
      {"a.jpg,owl,10,10,1e9,10,100,150,10,150\n", "truth.csv:1: x2 '1e9'"},
      {"a.jpg,owl,10,10,100,10,100,150,,150\n", "truth.csv:1: x4 ''"},
      {"a.jpg,owl,10,10,100,10,100,10,10,10\n", "truth.csv:1: the four corners enclose no area"},
      {"../a.jpg,owl,10,10,100,10,100,150,10,150\n", "truth.csv:1: '../a.jpg' is not a picture's file name"},
      {good + good, "truth.csv:2: page 'owl' of picture 'a.jpg' is given twice"},
      {good + "a.jpg\n", "truth.csv:2: picture 'a.jpg' is already on line 1 with a page"},
      {"a.jpg,\n" + good, "truth.csv:2: picture 'a.jpg' is on line 1 with no page"},
      {"a.jpg\na.jpg\n", "truth.csv:2: picture 'a.jpg' is already on line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      vision::parseTruth(c.text, "truth.csv");
      // Reached only when parsing succeeded. It records a failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // Compares the start of the message only, so a case may give just the part that matters,
      // such as "truth.csv:3: expected".
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

TEST(TruthFile, ReadsWhatItWrites) {
  // One input mixes the accepted forms: a comment, CRLF ends, spaces around fields, a picture with
  // two pages, and pictures with no page written with a trailing comma, or as a bare name on a
  // last line without a newline.
  const auto pictures = vision::parseTruth(
      "# picture,page,corners\r\n"
      " one.jpg , owl , 10.5,11,200,12,198,300,9,298 \r\n"
      "one.jpg,fox,300,20,400,20,400,100,300,100\n"
      "empty.png,\n"
      "none.jpeg",
      "t.csv");
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].file, "one.jpg");
  ASSERT_EQ(pictures[0].pages.size(), 2u);
  EXPECT_EQ(pictures[0].pages[0].page, "owl");
  EXPECT_EQ(pictures[0].pages[0].line, 2);
  EXPECT_EQ(pictures[0].pages[0].corners[0], cv::Point2f(10.5f, 11.0f));
  EXPECT_EQ(pictures[0].pages[0].corners[3], cv::Point2f(9.0f, 298.0f));
  EXPECT_EQ(pictures[0].pages[1].page, "fox");
  EXPECT_TRUE(pictures[1].pages.empty());
  EXPECT_EQ(pictures[2].file, "none.jpeg");
  const auto again = vision::parseTruth(vision::formatTruth(pictures), "again.csv");
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].pages[1].corners, pictures[0].pages[1].corners);
  EXPECT_TRUE(again[2].pages.empty());
}

// A three-page book and a folder of the easy camera's pictures of it, made
// by the command itself, with their truth.
class OwnPictures : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests may rely on the folder
  // and its truth being there.
  void SetUp() override {
    enginetest::writePageBook(dir, {"owl", "fox", "hen"}, "truth");
    const CliRun made = report({"--write-truth", folder().string(), "--truth-pictures", "8", "--level", "easy"});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  CliRun report(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tracking-report", "--content", dir.path().string(), "--scene", "Book"});
    return runArbook(args);
  }
  fs::path folder() const { return dir.path() / "mine"; }
  std::string truth() const { return platform::readWholeFile(folder() / "truth.csv", 1u << 20); }
  enginetest::ScratchFolder dir;
};

// A figure of the report: the cells of the line that starts with `label`.
std::vector<std::string> cells(const std::string& out, const std::string& label) {
  std::smatch m;
  // The label must follow a newline and have at least one space after it, so the very first line
  // of the output can't match. It goes into the pattern unescaped, so characters special to a
  // regex would act as such. No match gives an empty list.
  if (!std::regex_search(out, m, std::regex("\\n" + label + " +([^\\n]*)"))) return {};
  std::vector<std::string> v;
  std::istringstream words(m[1].str());
  for (std::string w; words >> w;) v.push_back(w);
  return v;
}

TEST_F(OwnPictures, TrackerAndTextbookMeasuredAgainstTheTruth) {
  const CliRun r = report({"--own-pictures", folder().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("own pictures: 8 in"), std::string::npos) << r.out;
  EXPECT_EQ(cells(r.out, "right page found"), (std::vector<std::string>{"pages", "tracker", "textbook"}));
  EXPECT_EQ(cells(r.out, "wrong page reported"), (std::vector<std::string>{"6", "0", "0"})) << r.out;
  EXPECT_EQ(cells(r.out, "found with no page"), (std::vector<std::string>{"2", "0", "0"})) << r.out;
  const auto found = cells(r.out, "  all");
  ASSERT_EQ(found.size(), 3u) << r.out;
  // The cell is a percentage such as "83.3%"; stod stops at the percent sign.
  EXPECT_GE(std::stod(found[1]), 50.0) << r.out;
  const auto median = cells(r.out, "corner error, median px");
  // This row has no count of pages, so the tracker is cell 0 here but cell 1 in the rows above.
  ASSERT_EQ(median.size(), 2u) << r.out;
  EXPECT_LT(std::stod(median[0]), 3.0) << r.out;

  // The same pictures with every corner 40 px off: the error shows it.
  std::string moved;
  for (const auto& p : vision::parseTruth(truth(), "truth.csv")) {
    vision::TruthPicture q = p;
    for (auto& page : q.pages)
      for (auto& c : page.corners) c.x += 40;
    moved += vision::formatTruth({q});
  }
  dir.write("moved.csv", moved);
  const CliRun off = report({"--own-pictures", folder().string(), "--truth", (dir.path() / "moved.csv").string(),
                             "--no-baseline"});
  ASSERT_EQ(off.status, 0) << off.err;
  // With the true error under 3 px, a shift of 40 px should leave roughly 37 or more. The at()
  // call throws if the row is missing, where an index would read past an empty list.
  EXPECT_GT(std::stod(cells(off.out, "corner error, median px").at(0)), 35.0) << off.out;

  // Truth that names another page of the book for every picture: each page found is a wrong one.
  std::string renamed;
  for (const auto& p : vision::parseTruth(truth(), "truth.csv")) {
    vision::TruthPicture q = p;
    // A cycle through the book's three pages: every name changes, stays one the book has, and two
    // different pages never end up with the same name.
    for (auto& page : q.pages) page.page = page.page == "owl" ? "fox" : page.page == "fox" ? "hen" : "owl";
    renamed += vision::formatTruth({q});
  }
  dir.write("renamed.csv", renamed);
  const CliRun mixed = report({"--own-pictures", folder().string(), "--truth", (dir.path() / "renamed.csv").string(),
                               "--no-baseline"});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(cells(mixed.out, "  all").at(1), "0.0%") << mixed.out;
  // Turns the count of wrong pages into a share of the 6 pages, to compare with the share found
  // under the right truth. For example, 5 wrong gives 83.33, and "83.3%" found also rounds to 83.
  EXPECT_EQ(std::lround(std::stod(cells(mixed.out, "wrong page reported").at(1)) * 100.0 / 6),
            std::lround(std::stod(found[1])))
      << mixed.out;
  EXPECT_NE(mixed.out.find("  wrong pages (tracker): picture-"), std::string::npos) << mixed.out;

  // Truth that says a picture with a page shows none: the page counts as found where none is.
  std::string empty = truth();
  // Cuts from the first comma to the line's end, so "picture-001.jpg,owl,..." becomes the bare
  // name, which means no page. The pictures without a page thus go from 2 to 3.
  const auto comma = empty.find(',', empty.find("picture-001.jpg"));
  empty.replace(comma, empty.find('\n', comma) - comma, "");
  dir.write("empty.csv", empty);
  const CliRun none = report({"--own-pictures", folder().string(), "--truth", (dir.path() / "empty.csv").string(),
                              "--no-baseline"});
  ASSERT_EQ(none.status, 0) << none.err;
  const auto onEmpty = cells(none.out, "found with no page");
  ASSERT_EQ(onEmpty.size(), 2u);
  EXPECT_EQ(onEmpty[0], "3");
}

TEST_F(OwnPictures, BadTruthOrPicturesAreOneLineAndExitTwo) {
  const std::string truthFile = (folder() / "truth.csv").string();
  const struct {
    std::string what, truth, error;
  } cases[] = {
      {"a page the book does not have", "picture-001.jpg,wolf,1,1,50,1,50,50,1,50\n",
       truthFile + ":1: picture 'picture-001.jpg': no page 'wolf' in the book"},
      {"a picture not in the folder", "# x\ngone.jpg\n", truthFile + ":2: picture 'gone.jpg': not found"},
      {"a file that is no picture", "truth.csv\n", truthFile + ":1: picture 'truth.csv': "},
      {"a bad line", "picture-001.jpg,owl,1,1\n", truthFile + ":1: expected"},
      {"no pictures", "# nothing\n", truthFile + ": no pictures in the truth file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites the truth that the folder came with, which the report reads when no --truth is
    // given.
    dir.write("mine/truth.csv", c.truth);
    const CliRun r = report({"--own-pictures", folder().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("error: " + c.error, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A folder that is there already is left as it was.
  const CliRun again = report({"--write-truth", folder().string()});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("already there"), std::string::npos) << again.err;
  // The text is that of the last case in the table above, so reordering or adding cases changes
  // what must be expected here.
  EXPECT_EQ(truth(), "# nothing\n");
  EXPECT_FALSE(fs::exists(dir.path() / "mine.partial"));
}

}  // namespace
