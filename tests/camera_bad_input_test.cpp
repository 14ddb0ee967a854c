// Bad input on the camera side: calibration files, motion files, page
// pictures and their feature cache, image folders, number options and
// `arbook calibrate`. Each is refused with one line naming the file and
// what is wrong, exit status 2, and an existing trace left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "apps/arbook/cli.hpp"
#include "platform/backends/vision/calibration.hpp"
#include "platform/backends/vision/calibration_file.hpp"
#include "platform/backends/vision/motion_file.hpp"
#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/picture_file.hpp"
#include "platform/backends/vision/sources.hpp"
#include "test_support.hpp"

namespace vision = platform::vision;
namespace fs = std::filesystem;

namespace {

using enginetest::CliRun;

// Runs arbook; a run still going after 30 s is taken to wait on one of
// `fifos`, which are then opened for writing (and closed) to let it go.
CliRun runBoxed(std::vector<std::string> args, const std::vector<fs::path>& fifos = {}) {
  // The program name goes in front as argv[0], as a real command line has it, so args[1] in the
  // failure message below is the command, such as "run" or "calibrate".
  args.insert(args.begin(), "arbook");
  // The run gets a thread of its own so that the test can stop waiting for it; a plain call that
  // blocks in an open would hang the whole test program. The lambda keeps its own copy of `args`,
  // and the pointers in `argv` point into that copy, which lives as long as the call does.
  auto run = std::async(std::launch::async, [args] {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = arbook::runCli(int(argv.size()), argv.data(), out, err);
    return CliRun{status, out.str(), err.str()};
  });
  // Giving up here without freeing the run would not help: the future returned by std::async waits
  // in its destructor until the thread has ended. So the failure is recorded first and the blocked
  // open is released afterwards.
  if (run.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
    ADD_FAILURE() << "arbook " << args[1] << " waited on a FIFO";
    // Repeated until the run ends, since it may come to a second FIFO after the first. A
    // non-blocking open for writing fails with ENXIO while nobody reads the FIFO, and that round
    // is simply skipped. Once a reader waits, the open succeeds and lets it through, and the close
    // gives it end of file.
    while (run.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
      for (const auto& f : fifos)
        if (const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  }
  // get() also rethrows on the test's thread whatever runCli threw, so an exception that escapes
  // the command fails the test instead of being lost with the worker thread.
  return run.get();
}

// Read in binary, since the feature cache is compared and patched byte by byte. A file that cannot
// be opened gives an empty string, not an error.
std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `message` need be only a part of the error text. Exactly one newline is asked for, so a second
// line fails the check, and so does an error with no line end.
void expectOneLine(const CliRun& r, const std::string& message) {
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

const char* const kGoodYaml = R"(%YAML:1.0
---
image_width: 640
image_height: 480
camera_matrix: !!opencv-matrix
   rows: 3
   cols: 3
   dt: d
   data: [ 5.1250000000000000e+02, 0., 3.1950000000000000e+02, 0.,
       5.1125000000000000e+02, 2.4175000000000000e+02, 0., 0., 1. ]
distortion_coefficients: !!opencv-matrix
   rows: 1
   cols: 5
   dt: d
   data: [ -2.5e-01, 1.25e-01, 1.0e-03, -2.0e-03, 3.0e-02 ]
rms: 3.1e-01
)";

// Changes the first occurrence only. If `from` is not in the text, find gives npos and replace
// throws std::out_of_range, so a case that no longer fits kGoodYaml fails loudly instead of
// testing the unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// ---------------------------------------------------------------- calibration files

TEST(CalibrationFile, RefusesMalformedOrNonsensicalText) {
  const std::string good = kGoodYaml;
  const struct {
    std::string text, message;
  } cases[] = {
      // Texts that crash or hang OpenCV's own parser.
      {"<?xml s=", "lens.yml:1: no closing '?>'"},
      {"%YAML:1.0\ncamera_matrix: " + std::string(100000, '['), "lens.yml:2: a list or mapping is not closed"},
      {std::string(100000, '['), "lens.yml: not a calibration file"},
      {"%YAML:1.\n r:3\n :", "lens.yml:2: an indented line before the first field"},
      {"<?xml version=\"1.0\"?>\n<opencv_storage>" + std::string(300000, '<') , "lens.yml:2: an element with no name"},
      // Many other fields cost one reading of the file, not one for each.
      {[] {
         std::string many = "<?xml version=\"1.0\"?>\n<opencv_storage>\n";
         for (int i = 0; i < 100000; ++i) many += "<a>1</a>\n";
         return many + "</opencv_storage>\n";
       }(),
       "lens.yml: image_width is missing"},
      {"<?xml version=\"1.0\"?><opencv_storage><a>" + std::string(50000, 'x') + "<b><b><b>",
       "lens.yml:1: <a> is not closed"},
      // Values that are not finite, or not what they should be.
      {replaced(good, "5.1250000000000000e+02, 0., 3.195", ".Inf, 0., 3.195"), "lens.yml:5: camera_matrix: '.Inf' is not a finite number"},
      {replaced(good, "3.1950000000000000e+02", ".Nan"), "lens.yml:5: camera_matrix: '.Nan' is not a finite number"},
      {replaced(good, "image_width: 640", "image_width: \"wide\""), "lens.yml:3: image_width: '\"wide\"' is not a whole number from 1 to 16384"},
      {replaced(good, "image_height: 480", "image_height: 0"), "image_height: '0' is not a whole number from 1 to 16384"},
      {replaced(good, "image_width: 640", "image_width: 100000"), "image_width: '100000' is not a whole number"},
      {replaced(good, "image_width: 640\n", ""), "lens.yml: image_width is missing"},
      {replaced(good, "5.1250000000000000e+02, 0., 3.195", "2.6e18, 0., 3.195"), "focal lengths 2.6e+18 and 511.25 pixels"},
      {replaced(good, "5.1250000000000000e+02, 0., 3.195", "-5.0e+02, 0., 3.195"), "each must be 6.4 to 640000"},
      {replaced(good, "3.1950000000000000e+02", "9000"), "the centre (9000, 241.75) lies outside the 640x480 picture"},
      {replaced(good, "0., 0., 1. ]", "0., 0., 2. ]"), "the last row is 0 0 1"},
      {replaced(good, "rows: 3\n   cols: 3", "rows: 2\n   cols: 3"), "camera_matrix: 2x3 needs 6 values, the data holds 9"},
      {replaced(replaced(good, "cols: 5", "cols: 3"), "-2.5e-01, 1.25e-01, 1.0e-03, -2.0e-03, 3.0e-02", "1, 2, 3"),
       "4, 5, 8, 12 or 14 values, not 3"},
      {replaced(good, "-2.5e-01", "1e300"), "distortion_coefficients: 1e+300 is out of range"},
      {replaced(good, "dt: d\n   data: [ 5.125", "dt: d\n   data: 5.125"), "a matrix's data must be a list in [ ]"},
      {replaced(good, "camera_matrix: !!opencv-matrix", "camera_matrix: 3"), "camera_matrix must be a matrix"},
      {good + "image_width: 640\n", "image_width is given twice"},
      {replaced(good, "   rows: 3", "\trows: 3"), "lens.yml:6: a tab"},
      // The other two forms.
      {R"({"image_width": 640, "image_height": 480, "camera_matrix": {"type_id": "opencv-matrix", "rows": 3,
         "cols": 3, "dt": "d", "data": [500, 0, 320, 0, 500, "nan", 0, 0, 1]}})",
       "camera_matrix: '\"nan\"' is not a finite number"},
      {R"({"image_width": 640, "image_height": 480, "camera_matrix": [1, 2]})", "camera_matrix must be a matrix"},
      {R"({"image_width": 640, "image_height": 480, "camera_matrix": {"type_id": null}})",
       "camera_matrix must be a matrix"},
      {"<?xml version=\"1.0\"?>\n<opencv_storage>\n<image_width>wide</image_width>\n<image_height>480</image_height>\n"
       "<camera_matrix type_id=\"opencv-matrix\"><rows>3</rows><cols>3</cols><dt>d</dt><data>\n"
       "500 0 320 0 500 240 0 0 1</data></camera_matrix>\n</opencv_storage>\n",
       "lens.yml:3: image_width: 'wide' is not a whole number"},
      {"<?xml version=\"1.0\"?>\n<opencv_storage>\n<image_width>640</image_width>\n</opencv_storage>\nmore",
       "text after </opencv_storage>"},
  };
  // Some texts run to hundreds of thousands of characters, so the trace shows just the first 80.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    try {
      // Only std::runtime_error counts as a refusal. A cv::Exception derives from std::exception
      // directly, so one that leaked out of OpenCV would pass the handler below and fail the test.
      vision::parseCalibration(c.text, "lens.yml");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The command prints this message as its single error line, so the text itself must hold no
      // line break.
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
    }
  }
}

TEST(CalibrationFile, ReadsEveryFormCalibrateWrites) {
  enginetest::ScratchFolder dir;
  vision::Calibration c;
  c.intrinsics.size = {800, 600};
  // Every entry that can vary has its own value, including the small skew of 0.25, so a swapped or
  // dropped entry shows up in the comparison.
  c.intrinsics.matrix = cv::Matx33d(612.5, 0.25, 401.5, 0, 610.75, 298.25, 0, 0, 1);
  c.intrinsics.distortion = {-0.21, 0.08, 0.001, -0.0005, 0.02};
  c.rms = 0.4;
  c.views = 9;
  // The last name has no extension: a file must load again even when its name does not tell its
  // form.
  for (const char* name : {"lens.yml", "lens.yaml", "lens.xml", "lens.json", "lens"}) {
    SCOPED_TRACE(name);
    vision::saveCalibration(dir.path() / name, c);
    // An empty size asks for the calibration at the size it was made for, here 800x600, with no
    // scaling.
    const vision::Intrinsics k = vision::Intrinsics::load(dir.path() / name, {});
    EXPECT_EQ(k.size, c.intrinsics.size);
    EXPECT_LT(cv::norm(k.matrix - c.intrinsics.matrix), 1e-9);
    // Compared exactly, not within a tolerance: the distortion values must come through the text
    // form without losing a digit.
    EXPECT_EQ(k.distortion, c.intrinsics.distortion);
    // Half the size: the matrix follows, the distortion stays.
    const vision::Intrinsics half = vision::Intrinsics::load(dir.path() / name, {400, 300});
    // From 800x600 to 400x300 is a factor of 0.5 on both axes, so the focal length 612.5 becomes
    // 306.25 and the centre's 298.25 becomes 149.125.
    EXPECT_DOUBLE_EQ(half.matrix(0, 0), 612.5 / 2);
    EXPECT_DOUBLE_EQ(half.matrix(1, 2), 298.25 / 2);
  }
  // A result that --calibration would refuse is not written at all.
  c.intrinsics.matrix(0, 0) = 2.6e18;
  // The focal length is now far past the accepted range. Both checks are needed: the call must
  // throw, and no half-written or empty file may remain under the name.
  EXPECT_THROW(vision::saveCalibration(dir.path() / "absurd.yml", c), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir.path() / "absurd.yml"));
}

// ---------------------------------------------------------------- motion files

TEST(MotionFile, LimitsWhatAFileCanAsk) {
  std::string manyRandom;
  for (int i = 0; i < 2000; ++i) manyRandom += "random 1000000\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {"show owl 10 blur=1e9", "tour.motion:1: blur must lie in [0, 10] pixels"},
      {"show owl 10 blur=0..2000", "tour.motion:1: blur must lie in [0, 10] pixels"},
      {manyRandom, "tour.motion:2: the motion file asks for more than 1000000 frames in all"},
      {"empty 600000\nshow owl 400001", "tour.motion:2: the motion file asks for more than 1000000 frames"},
      {"show owl 10 noise=1e6", "noise must lie in [0, 64] grey levels"},
      {"show owl 10 light=1e6", "light must lie in [0, 4]"},
      {"show owl 10 x=1e300", "x must lie within 10"},
      {"show owl 10 turn=nan", "'turn=nan': not a number"},
      {"seed -1", "seed needs a whole number"},
      {"seed 99999999999999999999999", "seed needs a whole number"},
      {"show owl 0", "show needs a number of frames from 1 to 1000000"},
      {"show cat 10", "the scene has no page named 'cat'"},
      {"# nothing\n", "tour.motion: the motion file has no show, empty or random line"},
  };
  // The names a show line may use. 'owl' is among them, so the other cases fail for the reason
  // they give and not for an unknown page; 'cat' is not.
  const std::vector<std::string> pages{"owl", "fox"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    std::uint64_t seed = 1;
    try {
      vision::parseMotion(c.text, "tour.motion", pages, seed);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // The line number is part of the expected text where it matters; the other cases look for
      // the wording alone.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The limits themselves are allowed.
  std::uint64_t seed = 1;
  // Each option sits exactly on its bound, and x covers both ends of its range. The frames add up
  // to the limit as well: 5 + 999995 = 1000000. A comparison that shut out the bound itself would
  // throw here.
  const auto motion =
      vision::parseMotion("show owl 5 blur=10 noise=64 light=4 x=-10..10\nrandom 999995\n", "tour.motion", pages, seed);
  long frames = 0;
  for (const auto& m : motion) frames += m.frames;
  EXPECT_EQ(frames, 1000000);
}

// ---------------------------------------------------------------- pictures and the cache

TEST(PictureFile, SizeComesFromTheHeaderBeforeDecoding) {
  const cv::Mat art = vision::drawPageArt("test/owl", "owl");
  // Encodes the same drawing in the format that the extension names and returns the file's bytes
  // as a string, the form pictureHeaderSize takes.
  const auto encoded = [&](const char* ext) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(ext, art, bytes));
    return std::string(bytes.begin(), bytes.end());
  };
  for (const char* ext : {".png", ".jpg", ".bmp"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(vision::pictureHeaderSize(encoded(ext)), art.size());
    // Twelve bytes end before the size in each of these formats. In a PNG they hold the 8-byte
    // signature and a chunk length, while the width starts at byte 16. The answer must then be
    // "unknown", not a size read past the end.
    EXPECT_EQ(vision::pictureHeaderSize(encoded(ext).substr(0, 12)), std::nullopt);
  }
  // A PNG header claiming 100000x100000: refused from the header alone.
  std::string png = encoded(".png");
  // A PNG keeps its width at bytes 16 to 19 and its height at 20 to 23, big-endian, and 0x000186a0
  // is 100000. The length 4 must be given, since the first byte is zero and would otherwise end
  // the string at once. The header's CRC is left as it was, so the size has to be read without
  // relying on it.
  for (int at : {16, 20}) png.replace(std::size_t(at), 4, std::string("\x00\x01\x86\xa0", 4));
  EXPECT_EQ(vision::pictureHeaderSize(png), cv::Size(100000, 100000));
  enginetest::ScratchFolder dir;
  // Every case is written under the name big.png, the JPEG bytes too, so the format must be told
  // from the content and not from the extension. The 200-byte pieces keep a readable header but
  // lose most of the picture data.
  const struct {
    std::string bytes, message;
  } cases[] = {
      {png, "big.png: the picture is 100000x100000 pixels, each side must be 16 to 16384"},
      {encoded(".png").substr(0, 200), "big.png: the picture is cut short"},
      {encoded(".jpg").substr(0, 200), "big.png: the picture is cut short"},
      {"GIF89a", "big.png: not a PNG, JPEG or BMP picture"},
  };
  for (const auto& c : cases) {
    dir.write("big.png", c.bytes);
    try {
      vision::readPicture(dir.path() / "big.png", cv::IMREAD_GRAYSCALE);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(PageCache, DamageUnderAValidChecksumIsNotUsed) {
  enginetest::ScratchFolder dir;
  ASSERT_TRUE(cv::imwrite((dir.path() / "owl.png").string(), vision::drawPageArt("test/owl", "owl")));
  const fs::path cache = dir.path() / "cache.bin";
  // Called for its side effect: loading the page writes the cache file that the rest of the test
  // takes apart. The returned database is not needed.
  vision::PageDatabase::load({{"owl", dir.path() / "owl.png", 0.2}}, {cache});
  const std::string whole = fileText(cache);
  // The last 8 bytes are the checksum over everything before them.
  const std::string body = whole.substr(0, whole.size() - 8);
  // Puts a fresh, matching checksum on a changed body. Without it each patch would be refused for
  // its checksum, and the checks on the values themselves would not be reached.
  const auto sealed = [](std::string b) {
    const std::uint64_t sum = vision::fnv1a(b);
    return b.append(reinterpret_cast<const char*>(&sum), 8);
  };
  // Offsets of the page record: magic, version, settings, count, name "owl".
  const std::size_t page = 8 + 4 + 8 + 4 + 4 + 3 + 8;
  // Overwrites the bytes at `at` with `value` and seals the result. The type of `value` decides
  // how many bytes change, hence the explicit std::uint32_t, std::int32_t and float in the cases.
  // The copy goes through memcpy because the page record starts at 39, which is not aligned for
  // those types.
  const auto patched = [&](std::size_t at, const auto& value) {
    std::string b = body;
    std::memcpy(b.data() + at, &value, sizeof value);
    return sealed(b);
  };
  // The unpatched body, sealed the same way, must still give its one page. This shows that
  // splitting and sealing are right, so that an empty result below comes from the patch.
  ASSERT_EQ(vision::parseFeatureCache(sealed(body)).size(), 1u);
  // Counted from the start, the number of pages lies at 20, the working size at 39 (two 4-byte
  // numbers), the number of features at 47 and the first key point at 51. The last case is the
  // reverse of the others: a sound body with eight characters that are not its checksum.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"more pages than a book has", patched(8 + 4 + 8, std::uint32_t(1) << 30)},
      {"a working size of 2^30 x 2^30", patched(page, std::array<std::int32_t, 2>{1 << 30, 1 << 30})},
      {"a working picture wider than any", patched(page, std::int32_t(vision::kWorkingSide + 1))},
      {"more features than any page keeps", patched(page + 8, std::uint32_t(1) << 30)},
      {"a key point that is not a number", patched(page + 12, std::numeric_limits<float>::quiet_NaN())},
      {"a key point off the picture", patched(page + 12, 1e30f)},
      {"a checksum that does not fit", body + "12345678"},
  };
  // Damage gives an empty result rather than an exception, so a caller can treat such a cache like
  // one that is not there.
  for (const auto& c : cases) EXPECT_TRUE(vision::parseFeatureCache(c.bytes).empty()) << c.what;
}

// ---------------------------------------------------------------- the commands

// A small book (scene "Book", pages owl, fox and hen) with an existing
// trace, its feature cache kept in the folder or in a scratch one.
class Book {
 public:
  // Writes a complete content folder: a catalogue naming the scene, the scene with one PageAnchor
  // for each page, and each picture at pages/Book/<page>.png, the path that the tests replace to
  // damage a page.
  Book() {
    nlohmann::json objects = nlohmann::json::array();
    for (const char* page : {"owl", "fox", "hen"}) {
      objects.push_back({{"name", std::string("Page-") + page},
                         {"components", {{{"class", "PageAnchor"}, {"fields", {{"page", page}, {"size", 0.2}}}}}}});
      picture(std::string("pages/Book/") + page + ".png", vision::drawPageArt(std::string("test/") + page, page));
    }
    dir.write("catalogue.json", enginetest::catalogueFor({{"Book", "scenes/Book.json"}}));
    dir.write("scenes/Book.json", nlohmann::json{{"objects", objects}}.dump(2));
    // The trace of an "earlier run" lies where run() tells the command to write, so a command that
    // opens its trace too early would wipe it and be noticed.
    dir.write("trace.jsonl", kOldTrace);
  }
  // Makes the parent folders and replaces a picture already there, so it serves both to build the
  // book and to spoil it. The ASSERT leaves only this function; the calling test goes on with the
  // failure recorded.
  void picture(const std::string& relative, const cv::Mat& image) const {
    fs::create_directories((dir.path() / relative).parent_path());
    ASSERT_TRUE(cv::imwrite((dir.path() / relative).string(), image));
  }
  // mkfifo fails if the name is taken, so what is there goes first; for a symbolic link that is
  // the link, not its target. The path is returned so that a test can hand it to runBoxed for
  // release.
  fs::path fifo(const std::string& relative) const {
    const fs::path f = dir.path() / relative;
    fs::create_directories(f.parent_path());
    fs::remove(f);
    EXPECT_EQ(::mkfifo(f.c_str(), 0600), 0);
    return f;
  }
  // The common options come first and the case's own follow. Three frames keep the runs that
  // succeed short.
  std::vector<std::string> run(std::vector<std::string> more) const {
    std::vector<std::string> args{"run", "--content", dir.path().string(), "--scene", "Book", "--frames", "3",
                                  "--quiet", "--trace", (dir.path() / "trace.jsonl").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string path(const std::string& relative) const { return (dir.path() / relative).string(); }
  std::string trace() const { return fileText(dir.path() / "trace.jsonl"); }
  static constexpr const char* kOldTrace = "{\"an\": \"earlier run\"}\n";
  enginetest::ScratchFolder dir;
};

// The user's cache folder, for the runs of one test: a scratch one.
class CacheFolder {
 public:
  // The commands run inside the test process, so setting the variable here reaches them. The
  // object must exist before the first run and outlive the last one, which is why each test
  // declares it first.
  CacheFolder() { ::setenv("ARBOOK_CACHE_DIR", dir_.path().c_str(), 1); }
  ~CacheFolder() { ::unsetenv("ARBOOK_CACHE_DIR"); }
  // Not copyable: the destructor of a copy would unset the variable while the original still
  // relies on it.
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;

 private:
  enginetest::ScratchFolder dir_;
};

TEST(CameraStart, BadInputIsOneLineAndLeavesTheTrace) {
  const CacheFolder cacheFolder;
  // cv::Mat takes rows before columns, so this is 1 pixel wide and 300 high, which the message
  // gives as 1x300.
  const cv::Mat thin(300, 1, CV_8UC3, cv::Scalar(90, 120, 150));
  // `prepare` spoils a fresh book and may be null when the option alone is wrong. An argument that
  // starts with '@' is a path inside the book's folder, which is not known until the book exists.
  const struct {
    const char* name;
    std::function<void(Book&)> prepare;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"calibration that crashed OpenCV", [](Book& t) { t.dir.write("lens.yml", "<?xml s="); },
       {"--synthetic", "--calibration", "@lens.yml"}, "lens.yml:1: no closing '?>'"},
      {"calibration with an infinite focal length",
       [](Book& t) { t.dir.write("lens.yml", replaced(kGoodYaml, "5.1250000000000000e+02, 0., 3.195", ".Inf, 0., 3.195")); },
       {"--synthetic", "--calibration", "@lens.yml"}, "camera_matrix: '.Inf' is not a finite number"},
      {"calibration that is a FIFO", [](Book& t) { t.fifo("lens.yml"); },
       {"--synthetic", "--calibration", "@lens.yml"}, "lens.yml: a FIFO, not a file"},
      {"--fov nan", nullptr, {"--synthetic", "--fov", "nan"}, "--fov: 'nan' is not a number from 10 to 150"},
      {"--fov inf", nullptr, {"--synthetic", "--fov", "inf"}, "--fov: 'inf' is not a number from 10 to 150"},
      {"--seed below 0", nullptr, {"--synthetic", "--seed", "-1"}, "--seed: '-1' is not a whole number from 0"},
      {"--seed past 2^64", nullptr, {"--synthetic", "--seed", "18446744073709551616"}, "is not a whole number"},
      {"--picture-size with more", nullptr, {"--synthetic", "--picture-size", "640x480x2"}, "expected WxH"},
      {"--camera 99", nullptr, {"--camera", "99"}, "camera 99: cannot open the camera"},
      // The source is opened before the scene: its error comes first.
      {"--camera 99 in a book that does not load", [](Book& t) { t.dir.write("scenes/Book.json", "{"); },
       {"--camera", "99"}, "camera 99: cannot open the camera"},
      {"missing video", nullptr, {"--video", "@none.mp4"}, "none.mp4: no such video file"},
      {"video that is a FIFO", [](Book& t) { t.fifo("clip.mp4"); }, {"--video", "@clip.mp4"},
       "clip.mp4: a FIFO, not a file"},
      {"video that is a device", nullptr, {"--video", "/dev/zero"}, "/dev/zero: a device, not a file"},
      {"empty image folder", [](Book& t) { fs::create_directories(t.dir.path() / "shots"); },
       {"--images", "@shots"}, "shots: the folder holds no .png, .jpg or .bmp image"},
      {"still 1 pixel wide", [&](Book& t) { t.picture("shots/a.png", thin); }, {"--images", "@shots"},
       "a.png: the picture is 1x300 pixels, each side must be 16 to 16384"},
      {"stills of two sizes",
       [](Book& t) {
         // Rows come first again: a.png is 160x120 and b.png 160x100, so the second is the one
         // named as differing from the first.
         t.picture("shots/a.png", cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(80)));
         t.picture("shots/b.png", cv::Mat(100, 160, CV_8UC3, cv::Scalar::all(80)));
       },
       {"--images", "@shots"}, "b.png: the image is 160x100, the first of the folder 160x120"},
      {"motion file asking for a huge blur", [](Book& t) { t.dir.write("m.motion", "show owl 10 blur=1e9\n"); },
       {"--synthetic", "@m.motion"}, "m.motion:1: blur must lie in [0, 10] pixels"},
      {"motion file that is a FIFO", [](Book& t) { t.fifo("m.motion"); }, {"--synthetic", "@m.motion"},
       "m.motion: a FIFO, not a file"},
      {"missing page picture", [](Book& t) { fs::remove(t.dir.path() / "pages/Book/fox.png"); },
       {"--synthetic"}, "fox.png: page 'fox': the page image is missing"},
      {"page picture that is a FIFO", [](Book& t) { t.fifo("pages/Book/fox.png"); }, {"--synthetic"},
       "fox.png: page 'fox': a FIFO, not a file"},
      {"page picture that is a FIFO, from stills",
       [](Book& t) {
         // The stills are usable here, so the error must come from the page picture: those are
         // checked with images from a folder just as with the synthetic camera.
         t.fifo("pages/Book/fox.png");
         t.picture("shots/a.png", cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(80)));
       },
       {"--images", "@shots"}, "fox.png: page 'fox': a FIFO, not a file"},
      {"page picture 1 pixel wide", [&](Book& t) { t.picture("pages/Book/fox.png", thin); }, {"--synthetic"},
       "fox.png: page 'fox': the picture is 1x300 pixels"},
      {"page picture leading out", [](Book& t) {
         // The real picture has to go first, since create_symlink fails on a name that is taken.
         // The link itself lies inside the content folder; it is its target that leads out.
         fs::remove(t.dir.path() / "pages/Book/fox.png");
         fs::create_symlink("/etc/hostname", t.dir.path() / "pages/Book/fox.png");
       },
       {"--synthetic"}, "fox.png: page 'fox': the image lies outside the content folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new book for each case, so that damage done by one does not reach the next and the old
    // trace is back in place.
    Book fresh;
    if (c.prepare) c.prepare(fresh);
    std::vector<std::string> args;
    // "@lens.yml" becomes the full path of lens.yml in this book. front() needs an argument that
    // is not empty.
    for (const std::string& a : c.args) args.push_back(a.front() == '@' ? fresh.path(a.substr(1)) : a);
    // Searched after `prepare`, so whatever FIFOs the case made are found and can be released if
    // the run waits on one of them.
    std::vector<fs::path> fifos;
    for (const auto& e : fs::recursive_directory_iterator(fresh.dir.path()))
      if (e.is_fifo()) fifos.push_back(e.path());
    // Not quiet: nothing but the error is printed (no "scene loaded" line).
    args = fresh.run(args);
    // run() adds --quiet for the other tests. It is taken out here so that the empty output
    // checked below proves that the command stopped before it had anything to report.
    std::erase(args, "--quiet");
    const CliRun r = runBoxed(args, fifos);
    expectOneLine(r, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fresh.trace(), Book::kOldTrace);
  }
}

TEST(CameraStart, APageCacheOutsideTheFolderOrNotAFileIsNeitherReadNorFollowed) {
  const CacheFolder cacheFolder;
  const Book book;
  const auto& dir = book.dir;
  const auto run = [&](std::vector<std::string> more) { return book.run(std::move(more)); };
  // The cache that a run keeps next to the page pictures.
  const fs::path cache = dir.path() / "pages/Book/.features-v1.bin";
  // A normal run first, to have the cache written. If it did not appear, the links and the FIFO
  // below would stand at a path that no run looks at, and the test would prove nothing.
  ASSERT_EQ(runBoxed(run({"--synthetic"})).status, 0);
  ASSERT_TRUE(fs::is_regular_file(cache));
  enginetest::ScratchFolder elsewhere;
  const fs::path outside = elsewhere.path() / "outside.bin";
  // Moved out rather than made up, so the file behind the link is a valid cache that a run
  // following the link could really use.
  fs::rename(cache, outside);
  const std::string before = fileText(outside);
  // A link that leads out: the cache is kept elsewhere and the file outside stays as it was.
  fs::create_symlink(outside, cache);
  // Status 0 is asked for: a cache that cannot be used costs the run its shortcut, not its
  // success.
  const CliRun linked = runBoxed(run({"--synthetic"}));
  EXPECT_EQ(linked.status, 0) << linked.err;
  // The link must still be a link. Writing a new cache over the name would replace it, and writing
  // through it would change the file outside, which the next check looks at.
  EXPECT_TRUE(fs::is_symlink(cache));
  EXPECT_EQ(fileText(outside), before);
  // A link to a device that never ends, and a FIFO: not read, the run goes on.
  fs::remove(cache);
  // Reading /dev/zero to its end would not finish, so the run has to see what the link leads to
  // before it reads.
  fs::create_symlink("/dev/zero", cache);
  EXPECT_EQ(runBoxed(run({"--synthetic"})).status, 0);
  // fifo() removes the link to the device before it makes the FIFO under the same name.
  const fs::path pipe = book.fifo("pages/Book/.features-v1.bin");
  const CliRun fromFifo = runBoxed(run({"--synthetic"}), {pipe});
  EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;
}

TEST(CameraStart, PagesScoreAndCheckNameABadPageInsteadOfAborting) {
  const CacheFolder cacheFolder;
  const Book book;
  const auto& dir = book.dir;
  // One row of 400 columns, given as 400x1 in the messages: wide enough, but too low.
  book.picture("pages/Book/fox.png", cv::Mat(1, 400, CV_8UC3, cv::Scalar::all(200)));
  const CliRun score =
      runBoxed({"pages", "score", "--content", dir.path().string(), "--scene", "Book", "--pictures", "4"});
  // The other pages are still scored; the bad one is named weak and the run fails.
  EXPECT_EQ(score.status, 2);
  // The reason goes to the error stream, while the table of scores, with fox at 0, goes to the
  // normal output.
  EXPECT_NE(score.err.find("fox.png: page 'fox': the picture is 400x1 pixels"), std::string::npos) << score.err;
  EXPECT_NE(score.out.find("owl"), std::string::npos) << score.out;
  EXPECT_NE(score.out.find("fox (0): no picture that loads (fox.png)"), std::string::npos) << score.out;
  const CliRun check = runBoxed({"check", "--content", dir.path().string()});
  // `check` reports a bad page as a finding in its normal output and ends with 1, where `pages
  // score` ends with 2.
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("pages/Book/fox.png cannot be read as a picture (the picture is 400x1 pixels"),
            std::string::npos)
      << check.out;
}

// Pictures of a 9x6 chessboard seen from `views` sides.
void boardPictures(const fs::path& folder, const std::vector<cv::Vec3d>& views) {
  // Ten by seven squares have 9x6 inner corners, the size that --board counts. At 40 pixels a
  // square plus a white margin of 40 on each side, the board is 480x360; the detector needs that
  // light border to tell the outer squares from the background.
  cv::Mat board(7 * 40 + 80, 10 * 40 + 80, CV_8UC1, cv::Scalar(255));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x)
      if ((x + y) % 2 == 0) cv::rectangle(board, cv::Rect(40 + x * 40, 40 + y * 40, 40, 40), cv::Scalar(0), cv::FILLED);
  fs::create_directories(folder);
  int n = 0;
  for (const cv::Vec3d& v : views) {
    // The board tilted about its two axes (radians) and turned in its plane.
    const cv::Matx33d k(700, 0, 320, 0, 700, 240, 0, 0, 1);
    // Rodrigues reads the vector as an axis whose length is the angle: {0.3, 0, 0} tilts the board
    // by 0.3 radians about its x axis.
    cv::Matx33d r;
    cv::Rodrigues(v, r);
    const cv::Point2f from[4] = {{0, 0}, {float(board.cols), 0}, {float(board.cols), float(board.rows)},
                                 {0, float(board.rows)}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i) {
      // The corner is taken from the board's centre and divided by 1000, so one pixel is a
      // millimetre and a square measures 0.04 m, the value later given to --square. The shift puts
      // the board 0.8 m in front of the camera, which keeps every depth positive at these tilts.
      const cv::Vec3d p = r * cv::Vec3d((from[i].x - board.cols / 2.0) / 1000, (from[i].y - board.rows / 2.0) / 1000, 0) +
                          cv::Vec3d(0, 0, 0.8);
      // Pinhole projection, divided by the depth q[2]. For an untilted board the first corner
      // (-0.24, -0.18, 0.8) lands at x = 700 * -0.24 / 0.8 + 320 = 110 and y = 700 * -0.18 / 0.8 +
      // 240 = 82.5.
      const cv::Vec3d q = k * p;
      to[i] = {float(q[0] / q[2]), float(q[1] / q[2])};
    }
    // The grey picture must exist with its final size and type before the warp: BORDER_TRANSPARENT
    // leaves pixels outside the board untouched, so this grey remains as the background.
    cv::Mat shot(480, 640, CV_8UC1, cv::Scalar(128));
    cv::warpPerspective(board, shot, cv::getPerspectiveTransform(from, to), shot.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    ASSERT_TRUE(cv::imwrite((folder / fmt::format("{:02}.png", n++)).string(), shot));
  }
}

TEST(CalibrateCommand, WritesOnlyWhatItCanTrustAndChecksTheWrite) {
  enginetest::ScratchFolder dir;
  // Five different tilts in one folder and the same tilt four times in the other. The copies show
  // the board in enough pictures, yet hold no more information than one of them.
  boardPictures(dir.path() / "views", {{0.3, 0, 0}, {-0.3, 0, 0.1}, {0, 0.35, 0}, {0, -0.3, -0.1}, {0.25, 0.25, 0.2}});
  boardPictures(dir.path() / "copies", {{0.3, 0, 0}, {0.3, 0, 0}, {0.3, 0, 0}, {0.3, 0, 0}});
  // `output` is taken as it stands, not joined to the folder, so that a device can be named too.
  const auto calibrate = [&](const std::string& images, const std::string& output) {
    return runBoxed({"calibrate", "--images", (dir.path() / images).string(), "--board", "9x6", "--square", "0.04",
                     "--output", output});
  };
  // On Linux /dev/full can be opened, but writing to it fails with "No space left on device". The
  // error may show only when buffered data is flushed, so the command must check the write to its
  // end before it reports success.
  const CliRun full = calibrate("views", "/dev/full");
  expectOneLine(full, "/dev/full: cannot write the calibration file: No space left on device");
  EXPECT_EQ(full.out, "");
  const CliRun copies = calibrate("copies", (dir.path() / "copies.yml").string());
  expectOneLine(copies, "the 9x6 chessboard shows whole in 4 pictures, but they give only 1 distinct view");
  // The calibration is refused before anything is written, so no file of that name appears.
  EXPECT_FALSE(fs::exists(dir.path() / "copies.yml"));
  const CliRun good = calibrate("views", (dir.path() / "lens.yml").string());
  ASSERT_EQ(good.status, 0) << good.err;
  // Tilted views whose corners lie near each other in the middle still count.
  EXPECT_NE(good.out.find("5 of 5 pictures show the board, 5 distinct views"), std::string::npos) << good.out;
  const vision::Intrinsics k = vision::Intrinsics::load(dir.path() / "lens.yml", {});
  // The pictures were drawn with a focal length of 700 and a centre at y = 240. Corners found in
  // rendered pictures give these back only roughly, hence the margins of 5 % and 25 pixels.
  EXPECT_NEAR(k.matrix(0, 0), 700, 35);
  EXPECT_NEAR(k.matrix(1, 2), 240, 25);
  // The views are good here, so the square size is the only thing left to refuse.
  expectOneLine(runBoxed({"calibrate", "--images", (dir.path() / "views").string(), "--square", "nan", "--output",
                          (dir.path() / "x.yml").string()}),
                "--square: 'nan' is not a number");
}

}  // namespace
