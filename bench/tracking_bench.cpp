// Speed of the page tracker: detection in one 640x480 picture among a
// book's pages and among 1,000 pages, the picture's features beside other
// detectors, the candidate step beside OpenCV's FLANN, and following 1, 5
// and 20 pages from picture to picture. OpenCV runs on one thread here, as
// on one core.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/flann.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/backends/vision/descriptor_tree.hpp"
#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/backends/vision/textbook_finder.hpp"
#include "platform/core/content.hpp"

namespace vision = platform::vision;

namespace {

struct Book {
  std::vector<vision::SyntheticPage> art;
  std::vector<vision::PageFeatures> features;
};

// The Leafwise book's pages, and generated pages up to `count`.
const Book& book(int count) {
  static std::map<int, Book> books;
  auto& b = books[count];
  if (!b.art.empty()) return b;
  cv::setNumThreads(1);
  const auto content = platform::Content::load(ARBOOK_SOURCE_DIR "/content");
  std::vector<vision::PageImage> pages;
  for (const auto& entry : std::filesystem::directory_iterator(content.folder() / "pages" / "Leafwise"))
    if (entry.path().extension() == ".png") pages.push_back({entry.path().stem().string(), entry.path(), 0.2});
  std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& c) { return a.name < c.name; });
  if (int(pages.size()) > count) pages.resize(std::size_t(count));
  auto db = vision::PageDatabase::load(pages, vision::featureCacheFiles(content, "Leafwise"));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    b.art.push_back({pages[i].name, cv::imread(pages[i].file.string()), 0.2});
    b.features.push_back(db->pages()[i]);
  }
  for (int i = int(pages.size()); i < count; ++i) {
    const std::string name = "extra" + std::to_string(i);
    cv::Mat art = vision::drawPageArt("bench/" + name, name);
    b.features.push_back(vision::computePageFeatures(name, art, 0.2));
    b.art.push_back({name, art, 0.2});
  }
  return b;
}

void detect(benchmark::State& state) {
  const Book& b = book(int(state.range(0)));
  auto db = vision::PageDatabase::fromFeatures(b.features);
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  vision::SyntheticCamera camera(b.art, k, {}, 3);
  std::vector<vision::CameraFrame> frames(8);
  for (int i = 0; i < 8; ++i) {
    vision::Placement p;
    p.coverage = 0.15 + 0.05 * i;
    p.tilt = 5.0 * i;
    p.turn = 10.0 * i;
    p.noise = 2;
    camera.render({(i * 7) % int(b.art.size())}, {p}, std::uint64_t(i), frames[std::size_t(i)]);
  }
  vision::PageFinder finder(db, k);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    finder.reset();
    finder.process(frames[i++ % frames.size()].image);
    found += finder.tracks().size();
  }
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(detect)->Arg(59)->Arg(1000)->Unit(benchmark::kMillisecond);

// The photographs of Debian's python3-skimage that docs/tracking.md uses as
// pages and as backgrounds (empty when the package is not installed).
const char* const kSkimage = "/usr/lib/python3/dist-packages/skimage/data/";
std::vector<cv::Mat> photos(std::initializer_list<const char*> names) {
  std::vector<cv::Mat> out;
  for (const char* name : names) {
    cv::Mat m = cv::imread(std::string(kSkimage) + name, cv::IMREAD_COLOR);
    if (!m.empty()) out.push_back(m);
  }
  return out;
}
const std::vector<cv::Mat>& backgroundPhotos() {
  static const auto b = photos({"brick.png", "grass.png", "gravel.png", "cell.png"});
  return b;
}
const Book& photoBook() {
  static Book b;
  if (!b.art.empty()) return b;
  const char* const names[] = {"astronaut.png", "camera.png", "chelsea.png", "coffee.png", "coins.png",
                               "hubble_deep_field.jpg", "ihc.png", "microaneurysms.png", "retina.jpg", "rocket.jpg",
                               "text.png"};
  for (const char* name : names) {
    cv::Mat m = cv::imread(std::string(kSkimage) + name, cv::IMREAD_COLOR);
    if (m.empty()) continue;
    b.features.push_back(vision::computePageFeatures(name, m, 0.2));
    b.art.push_back({name, m, 0.2});
  }
  return b;
}

// Eight pictures of the hard camera (bent pages, glare, motion blur, JPEG,
// low light, photographs behind), with a page (`withPage`) or without.
std::vector<vision::CameraFrame> hardFrames(const Book& b, bool withPage) {
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  vision::SyntheticCamera camera(b.art, k, {}, 3);
  camera.setBackgrounds(backgroundPhotos());
  std::vector<vision::CameraFrame> frames(8);
  for (int i = 0; i < 8; ++i) {
    vision::Placement p;
    p.coverage = 0.15 + 0.05 * i;
    p.tilt = 5.0 * i;
    p.turn = 10.0 * i;
    p.noise = 2;
    p.shot = 2;
    p.light = 0.6 + 0.1 * i;
    p.bend = 0.01 * (i % 4);
    p.glare = i % 3 == 0 ? 0.5 : 0.0;
    p.motion = i % 2 ? 3.0 : 0.0;
    p.jpeg = 75;
    p.background = backgroundPhotos().empty() ? -1 : i % int(backgroundPhotos().size());
    if (withPage) camera.render({(i * 7) % int(b.art.size())}, {p}, std::uint64_t(i), frames[std::size_t(i)]);
    else camera.render({}, {p}, std::uint64_t(i), frames[std::size_t(i)]);
  }
  return frames;
}

// Detection from a fresh start in the hard camera's pictures: Leafwise's 59
// pages (0) or the photographs as pages (1); a page in view, or none (the
// second argument 0). "textbook" runs the textbook pipeline on the same
// pictures, the baseline.
template <class Finder>
void hardDetect(benchmark::State& state) {
  const Book& b = state.range(0) == 0 ? book(59) : photoBook();
  if (b.art.empty()) {
    state.SkipWithError("python3-skimage's photographs are not installed");
    return;
  }
  auto db = vision::PageDatabase::fromFeatures(b.features);
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  const auto frames = hardFrames(b, state.range(1) != 0);
  Finder finder(db, k);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    finder.reset();
    finder.process(frames[i++ % frames.size()].image);
    found += finder.tracks().size();
  }
  state.counters["found"] = double(found) / double(state.iterations());
}
void hardTracker(benchmark::State& state) { hardDetect<vision::PageFinder>(state); }
void hardTextbook(benchmark::State& state) { hardDetect<vision::TextbookFinder>(state); }
BENCHMARK(hardTracker)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"photos", "page"})->Unit(benchmark::kMillisecond);
BENCHMARK(hardTextbook)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"photos", "page"})->Unit(benchmark::kMillisecond);

// The picture's features alone, in the hard camera's pictures of a Leafwise
// page: ORB as the tracker sets it up, beside the detectors features2d has
// for flat art (BRISK, AKAZE, AKAZE on the picture at half size).
enum class Detector { orb, brisk, akaze, akazeHalf };
void pictureFeatures(benchmark::State& state, Detector which) {
  std::vector<cv::Mat> grays;
  for (const auto& f : hardFrames(book(59), true)) {
    cv::Mat g;
    cv::cvtColor(f.image, g, cv::COLOR_BGR2GRAY);
    if (which == Detector::akazeHalf) cv::resize(g, g, {}, 0.5, 0.5, cv::INTER_AREA);
    grays.push_back(g);
  }
  cv::Ptr<cv::Feature2D> detector;
  if (which == Detector::orb) {
    auto orb = vision::makePictureOrb(1000);
    orb->setScoreType(cv::ORB::FAST_SCORE);
    detector = orb;
  } else if (which == Detector::brisk) {
    detector = cv::BRISK::create();
  } else {
    detector = cv::AKAZE::create();
  }
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat descriptors;
  std::size_t i = 0, count = 0;
  for (auto _ : state) {
    detector->detectAndCompute(grays[i++ % grays.size()], cv::noArray(), keypoints, descriptors);
    count += keypoints.size();
  }
  state.counters["features"] = double(count) / double(state.iterations());
}
BENCHMARK_CAPTURE(pictureFeatures, orb, Detector::orb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pictureFeatures, brisk, Detector::brisk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pictureFeatures, akaze, Detector::akaze)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pictureFeatures, akazeHalf, Detector::akazeHalf)->Unit(benchmark::kMillisecond);

// The candidate step alone, beside OpenCV's FLANN hierarchical clustering
// index built alike (16 branches, leaves of 48, one tree) and given the same
// budget of 96 compared descriptors: the two nearest page features of each
// of a 640x480 picture's ORB features. `recall` is the share of the queries
// with a close page feature (at most 50 bits off, found by comparing with
// every one) for which that feature comes out nearest.
struct CandidateCase {
  cv::Mat pages;    // every page feature of the book, one a row
  cv::Mat queries;  // a picture's features
  std::vector<int> truth;
};

const CandidateCase& candidateCase(int count) {
  static std::map<int, CandidateCase> cases;
  CandidateCase& c = cases[count];
  if (!c.pages.empty()) return c;
  const Book& b = book(count);
  for (const auto& f : b.features) c.pages.push_back(f.descriptors);
  const auto k = vision::Intrinsics::fromFieldOfView({640, 480}, 60);
  vision::SyntheticCamera camera(b.art, k, {}, 3);
  vision::CameraFrame frame;
  vision::Placement p;
  p.coverage = 0.3;
  p.tilt = 20;
  camera.render({7 % int(b.art.size())}, {p}, 1, frame);
  cv::Mat gray;
  cv::cvtColor(frame.image, gray, cv::COLOR_BGR2GRAY);
  std::vector<cv::KeyPoint> keypoints;
  vision::makePictureOrb(1000)->detectAndCompute(gray, cv::noArray(), keypoints, c.queries);
  cv::Mat distance, nearest;
  cv::batchDistance(c.queries, c.pages, distance, CV_32S, nearest, cv::NORM_HAMMING, 1);
  for (int r = 0; r < c.queries.rows; ++r)
    c.truth.push_back(distance.at<int>(r, 0) <= 50 ? nearest.at<int>(r, 0) : -1);
  return c;
}

void candidatesTree(benchmark::State& state) {
  const CandidateCase& c = candidateCase(int(state.range(0)));
  vision::DescriptorTree tree;
  tree.build(c.pages);
  std::vector<std::pair<int, int>> scratch;
  int right = 0, close = 0;
  for (auto _ : state)
    for (int r = 0; r < c.queries.rows; ++r) {
      const auto n = tree.nearest(c.queries.ptr(r), 2, 96, scratch);
      if (c.truth[std::size_t(r)] < 0) continue;
      right += n.rows[0] == c.truth[std::size_t(r)];
      ++close;
    }
  state.counters["recall"] = double(right) / double(close);
}
BENCHMARK(candidatesTree)->Arg(59)->Arg(1000)->Unit(benchmark::kMillisecond);

void candidatesFlann(benchmark::State& state) {
  const CandidateCase& c = candidateCase(int(state.range(0)));
  cv::flann::Index index(c.pages, cv::flann::HierarchicalClusteringIndexParams(16, cvflann::FLANN_CENTERS_RANDOM, 1, 48),
                         cvflann::FLANN_DIST_HAMMING);
  cv::Mat rows, distances;
  int right = 0, close = 0;
  for (auto _ : state) {
    index.knnSearch(c.queries, rows, distances, 2, cv::flann::SearchParams(96));
    for (int r = 0; r < c.queries.rows; ++r) {
      if (c.truth[std::size_t(r)] < 0) continue;
      right += rows.at<int>(r, 0) == c.truth[std::size_t(r)];
      ++close;
    }
  }
  state.counters["recall"] = double(right) / double(close);
}
BENCHMARK(candidatesFlann)->Arg(59)->Arg(1000)->Unit(benchmark::kMillisecond);

// Pages on a grid, drifting a little: 30 pictures there and 30 back. One
// page fills a third of a 640x480 picture; 5 share it on a 3x2 grid; 20 lie
// on a 5x4 grid of a 1280x960 picture, each about 165x220 pixels, so that
// all of them are found and followed (the counter says how many were).
void follow(benchmark::State& state) {
  const int n = int(state.range(0));
  const Book& b = book(59);
  auto db = vision::PageDatabase::fromFeatures(b.features);
  const cv::Size size = n > 5 ? cv::Size(1280, 960) : cv::Size(640, 480);
  const auto k = vision::Intrinsics::fromFieldOfView(size, 60);
  vision::SyntheticCamera camera(b.art, k, {}, 5);
  const int cols = n == 1 ? 1 : n <= 6 ? 3 : 5, rows = (n + cols - 1) / cols;
  std::vector<vision::CameraFrame> frames(60);
  for (int f = 0; f < 60; ++f) {
    const double t = (f < 30 ? f : 59 - f) / 29.0;
    std::vector<int> pages;
    std::vector<vision::Placement> where;
    for (int i = 0; i < n; ++i) {
      vision::Placement p;
      p.coverage = n == 1 ? 0.33 : 0.6 / (cols * rows);
      p.x = cols == 1 ? 0 : -0.92 + 1.84 * (i % cols) / (cols - 1) + 0.03 * t;
      p.y = rows == 1 ? 0 : -0.92 + 1.84 * (i / cols) / (rows - 1);
      p.turn = 5 * t;
      p.noise = 1;
      pages.push_back(i * 2);
      where.push_back(p);
    }
    camera.render(pages, where, std::uint64_t(f), frames[std::size_t(f)]);
  }
  // Twenty small pages need more features than the picture's size alone gives.
  vision::TrackerSettings settings;
  if (n > 5) settings.frameFeatures = 1500;
  vision::PageFinder finder(db, k, settings);
  for (int f = 0; f < 120; ++f) finder.process(frames[std::size_t(f % 60)].image);
  std::size_t i = 0, tracked = 0;
  for (auto _ : state) {
    finder.process(frames[i++ % frames.size()].image);
    tracked += finder.tracks().size();
  }
  state.counters["tracked"] = double(tracked) / double(state.iterations());
}
BENCHMARK(follow)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
