// `arbook pages print` and `arbook calibrate --board-pdf`: the PDF is read back
// with poppler's tools (its sheets' boxes, its text, and a rendering of a sheet
// measured in pixels), so what is checked is what a printer would print.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <sstream>

#include "apps/arbook/cli.hpp"
#include "apps/arbook/print_sheets.hpp"
#include "test_support.hpp"

extern char** environ;

namespace {

using enginetest::ScratchFolder;

using Result = enginetest::CliRun;

// Runs a poppler tool with its arguments as given (no shell); its output goes
// to `stdoutFile`. Returns the exit status, or -1 when it cannot be started.
int tool(std::vector<std::string> args, const std::filesystem::path& stdoutFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool havePoppler() {
  ScratchFolder f;
  return tool({"pdfinfo", "-v"}, f.path() / "v") >= 0;
}

// Each sheet's MediaBox as width x height in points, from `pdfinfo -box`.
std::vector<std::pair<double, double>> mediaBoxes(const std::filesystem::path& pdf) {
  const auto info = pdf.parent_path() / "info.txt";
  EXPECT_EQ(tool({"pdfinfo", "-box", "-f", "1", "-l", "1000", pdf.string()}, info), 0);
  std::vector<std::pair<double, double>> boxes;
  const std::string text = readAll(info);
  const std::regex box(R"(Page\s+\d+ MediaBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+))");
  for (std::sregex_iterator it(text.begin(), text.end(), box), end; it != end; ++it)
    boxes.emplace_back(std::stod((*it)[3]) - std::stod((*it)[1]), std::stod((*it)[4]) - std::stod((*it)[2]));
  return boxes;
}

// One sheet rendered at `dpi`.
cv::Mat render(const std::filesystem::path& pdf, int sheet, int dpi) {
  const auto prefix = pdf.parent_path() / ("sheet" + std::to_string(sheet));
  const std::string n = std::to_string(sheet);
  EXPECT_EQ(tool({"pdftoppm", "-r", std::to_string(dpi), "-f", n, "-l", n, "-singlefile", "-png", pdf.string(),
                  prefix.string()},
                 pdf.parent_path() / "render.txt"),
            0);
  return cv::imread(prefix.string() + ".png", cv::IMREAD_COLOR);
}

// The bounding box of the pixels of one colour (each channel within 40).
cv::Rect colourBox(const cv::Mat& bgr, cv::Scalar colour) {
  cv::Mat mask;
  cv::inRange(bgr, colour - cv::Scalar(40, 40, 40), colour + cv::Scalar(40, 40, 40), mask);
  return cv::boundingRect(mask);
}

// A content folder with one book whose pages are plain colours, each its
// own, `widthMetres` wide and 3:4 (landscape) in shape.
struct Book {
  ScratchFolder folder;
  std::vector<cv::Scalar> colours{{0, 0, 255}, {0, 200, 0}, {255, 0, 0}, {0, 220, 220}, {200, 0, 200}};

  explicit Book(double widthMetres, bool withPictures = true) {
    nlohmann::json objects = nlohmann::json::array();
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const std::string page = "page" + std::to_string(i);
      objects.push_back({{"name", page},
                         {"components", {{{"class", "PageAnchor"}, {"fields", {{"page", page}, {"size", widthMetres}}}}}}});
      if (withPictures) {
        std::filesystem::create_directories(folder.path() / "pages" / "book");
        cv::imwrite((folder.path() / "pages" / "book" / (page + ".png")).string(),
                    cv::Mat(30, 40, CV_8UC3, colours[i]));
      }
    }
    folder.write("scenes/book.json", nlohmann::json{{"objects", objects}}.dump());
    folder.write("scenes/menu.json", R"({"objects": [{"name": "Menu"}]})");
    folder.write("catalogue.json", enginetest::catalogueFor({{"Book", "scenes/book.json"}, {"Menu", "scenes/menu.json"}}));
  }
  std::string content() const { return folder.path().string(); }
};

constexpr double kA4W = 595.28, kA4H = 841.89;  // points

class PagesPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!arbook::print::available()) GTEST_SKIP() << "built without cairo";
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) not installed";
  }
  ScratchFolder out;
};

// Five pages of 100 x 75 mm: four fit on a landscape sheet, the fifth starts
// a second; each is drawn at its size, apart from the others, inside the sheet.
TEST_F(PagesPrint, PagesKeepTheirPrintedSizeAndShareSheets) {
  Book book(0.1);
  const auto pdf = out.path() / "book.pdf";
  const Result r = enginetest::runArbook({"pages", "print", "--content", book.content(), "--scene", "Book", "--out", pdf.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("5 pages on 2 A4 sheets"), std::string::npos) << r.out;

  const auto boxes = mediaBoxes(pdf);
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& [w, h] : boxes) {
    EXPECT_NEAR(w, kA4H, 0.1);  // landscape
    EXPECT_NEAR(h, kA4W, 0.1);
  }

  constexpr int dpi = 127;  // 5 pixels a millimetre
  const cv::Mat sheet = render(pdf, 1, dpi);
  ASSERT_FALSE(sheet.empty());
  std::vector<cv::Rect> placed;
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const cv::Rect r1 = colourBox(sheet, book.colours[i]);
    EXPECT_NEAR(r1.width / 5.0, 100.0, 0.5);
    EXPECT_NEAR(r1.height / 5.0, 75.0, 0.5);
    EXPECT_EQ(r1 & cv::Rect(0, 0, sheet.cols, sheet.rows), r1);
    for (const cv::Rect& other : placed) EXPECT_TRUE((r1 & other).empty());
    placed.push_back(r1);
  }
  EXPECT_TRUE(colourBox(sheet, book.colours[4]).empty());
  EXPECT_NEAR(colourBox(render(pdf, 2, dpi), book.colours[4]).width / 5.0, 100.0, 0.5);

  // Each page's name and size are printed beside it.
  ASSERT_EQ(tool({"pdftotext", "-layout", pdf.string(), (out.path() / "text.txt").string()}, out.path() / "t"), 0);
  const std::string text = readAll(out.path() / "text.txt");
  for (int i = 0; i < 5; ++i) EXPECT_NE(text.find("page" + std::to_string(i)), std::string::npos) << text;
  EXPECT_NE(text.find("100 x 75 mm"), std::string::npos) << text;
}

// A page as wide as the sheet allows goes one to a portrait sheet; the
// bundled books print whole.
TEST_F(PagesPrint, BundledBookPrintsOnePageToASheet) {
  const auto pdf = out.path() / "alphabet.pdf";
  const Result r = enginetest::runArbook({"pages", "print", "--scene", "AlphabetLeafwise", "--out", pdf.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto boxes = mediaBoxes(pdf);
  ASSERT_FALSE(boxes.empty());
  for (const auto& [w, h] : boxes) {
    EXPECT_NEAR(w, kA4W, 0.1);
    EXPECT_NEAR(h, kA4H, 0.1);
  }
}

// Bad input: one line naming what is wrong, exit 2, and a file already at
// the output's place left as it was.
TEST_F(PagesPrint, BadInputLeavesTheOutputAlone) {
  Book big(0.3), missing(0.1, false), fine(0.1);
  const auto pdf = out.path() / "kept.pdf";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"pages", "print", "--content", fine.content(), "--scene", "Menu", "--out", pdf.string()},
       "scene 'Menu' has no pages to print"},
      {{"pages", "print", "--content", fine.content(), "--scene", "Nope", "--out", pdf.string()},
       "no scene named 'Nope'"},
      {{"pages", "print", "--content", big.content(), "--scene", "Book", "--out", pdf.string()},
       "page 'page0' is 300 x 225 mm: with its crop marks it does not fit on an A4 sheet"},
      {{"pages", "print", "--content", missing.content(), "--scene", "Book", "--out", pdf.string()},
       "page0.png: page picture not found"},
      {{"pages", "print", "--content", fine.content(), "--scene", "Book", "--out",
        (out.path() / "no-such-folder" / "x.pdf").string()},
       "x.pdf: cannot be written"},
      {{"calibrate", "--board-pdf", pdf.string(), "--board", "9x6", "--square", "40"},
       "--square 40: a board of 10 x 7 squares of 40 mm does not fit on an A4 sheet; squares of at most 25.1 mm do"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    out.write("kept.pdf", "earlier");
    const Result r = enginetest::runArbook(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(readAll(pdf), "earlier");
    for (const auto& e : std::filesystem::directory_iterator(out.path()))
      EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
  }
}

// The calibration board: its corners are found in a rendering, as far apart
// as the stated square size.
TEST_F(PagesPrint, BoardSquaresHaveTheStatedSize) {
  const auto pdf = out.path() / "board.pdf";
  const Result r = enginetest::runArbook({"calibrate", "--board-pdf", pdf.string(), "--board", "7x5", "--square", "20"});
  ASSERT_EQ(r.status, 0) << r.err;
  constexpr int dpi = 100;
  const cv::Mat sheet = render(pdf, 1, dpi);
  ASSERT_FALSE(sheet.empty());
  cv::Mat gray;
  cv::cvtColor(sheet, gray, cv::COLOR_BGR2GRAY);
  std::vector<cv::Point2f> corners;
  ASSERT_TRUE(cv::findChessboardCorners(gray, {7, 5}, corners));
  double sum = 0;
  int n = 0;
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col + 1 < 7; ++col, ++n) sum += cv::norm(corners[row * 7 + col + 1] - corners[row * 7 + col]);
  EXPECT_NEAR(sum / n * 25.4 / dpi, 20.0, 0.2);

  ASSERT_EQ(tool({"pdftotext", pdf.string(), (out.path() / "b.txt").string()}, out.path() / "t"), 0);
  EXPECT_NE(readAll(out.path() / "b.txt").find("--board 7x5 --square 20"), std::string::npos);
}

}  // namespace
