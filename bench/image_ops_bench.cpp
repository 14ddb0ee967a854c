// The picture operations page detection and following spend their time in,
// one by one on a 640x480 picture, on one thread: run natively and in
// WebAssembly side by side (scripts/web.sh figures), they show where the
// web build's detection loses its time against native code.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <vector>

namespace {

// A camera-like picture: soft noise with sharp-edged discs of colour.
struct Pictures {
  cv::Mat colour, gray, moved;
  Pictures() {
    // An OpenCV-wide setting, so it holds for every benchmark once the pictures exist.
    cv::setNumThreads(1);
    colour.create(480, 640, CV_8UC3);
    // The fixed seed gives the same noise and discs on each run, which keeps timings comparable.
    cv::RNG rng(1);
    rng.fill(colour, cv::RNG::UNIFORM, 0, 255);
    // Blurred before the discs are drawn, so that only the noise is softened and the disc edges
    // stay sharp.
    cv::GaussianBlur(colour, colour, cv::Size(9, 9), 3);
    for (int i = 0; i < 200; ++i)
      cv::circle(colour, {rng.uniform(0, 640), rng.uniform(0, 480)}, rng.uniform(3, 30),
                 cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255)), cv::FILLED);
    cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);
    // Shifts the picture 2 pixels right and 1 down: what was at (100, 50) lands at (102, 51).
    cv::warpAffine(gray, moved, cv::Matx23d(1, 0, 2, 0, 1, 1), gray.size());
  }
};
const Pictures& pictures() {
  // Built on the first call, then shared read-only by all the benchmarks.
  static const Pictures p;
  return p;
}

void toGray(benchmark::State& state) {
  cv::Mat out;
  for (auto _ : state) cv::cvtColor(pictures().colour, out, cv::COLOR_BGR2GRAY);
}
BENCHMARK(toGray)->Unit(benchmark::kMicrosecond);

void fast(benchmark::State& state) {
  // A corner needs a run of circle pixels that differ from the centre by more than 20 gray levels.
  auto detector = cv::FastFeatureDetector::create(20);
  std::vector<cv::KeyPoint> points;
  for (auto _ : state) detector->detect(pictures().gray, points);
}
BENCHMARK(fast)->Unit(benchmark::kMicrosecond);

void orb(benchmark::State& state) {
  auto orb = cv::ORB::create(1000);
  std::vector<cv::KeyPoint> points;
  cv::Mat descriptors;
  for (auto _ : state) orb->detectAndCompute(pictures().gray, cv::noArray(), points, descriptors);
}
BENCHMARK(orb)->Unit(benchmark::kMicrosecond);

void remap(benchmark::State& state) {
  cv::Mat mx(480, 640, CV_32F), my(480, 640, CV_32F), m1, m2, out;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Each output pixel's source position. The corners (0, 0) and (639, 479) read from about
      // (10, 5) and (589.9, 460.05), so no lookup leaves the picture.
      mx.at<float>(y, x) = 0.9f * float(x) + 10.0f + 0.01f * float(y);
      my.at<float>(y, x) = 0.95f * float(y) + 5.0f;
    }
  // Converted to fixed point ahead of the loop, so only the remapping itself is timed.
  cv::convertMaps(mx, my, m1, m2, CV_16SC2);
  for (auto _ : state) cv::remap(pictures().gray, out, m1, m2, cv::INTER_LINEAR);
}
BENCHMARK(remap)->Unit(benchmark::kMicrosecond);

void warpPerspective(benchmark::State& state) {
  // Maps source to output, so warpPerspective inverts it on each call. The last row makes the
  // divisor vary, from 1 at the origin to about 1.016 at the far corner.
  const cv::Matx33d h(0.9, 0.05, 10, -0.03, 0.95, 5, 1e-5, 2e-5, 1);
  cv::Mat out;
  for (auto _ : state) cv::warpPerspective(pictures().gray, out, h, pictures().gray.size());
}
BENCHMARK(warpPerspective)->Unit(benchmark::kMicrosecond);

void resize(benchmark::State& state) {
  cv::Mat out;
  // The empty size lets the factors decide: 640x480 becomes 533x400.
  for (auto _ : state) cv::resize(pictures().gray, out, cv::Size(), 1 / 1.2, 1 / 1.2, cv::INTER_LINEAR);
}
BENCHMARK(resize)->Unit(benchmark::kMicrosecond);

void pyrDown(benchmark::State& state) {
  cv::Mat out;
  for (auto _ : state) cv::pyrDown(pictures().gray, out);
}
BENCHMARK(pyrDown)->Unit(benchmark::kMicrosecond);

void blur(benchmark::State& state) {
  cv::Mat out;
  for (auto _ : state) cv::GaussianBlur(pictures().gray, out, cv::Size(7, 7), 2, 2, cv::BORDER_REFLECT_101);
}
BENCHMARK(blur)->Unit(benchmark::kMicrosecond);

void opticalFlow(benchmark::State& state) {
  std::vector<cv::Point2f> from, to;
  std::vector<uchar> status;
  std::vector<float> error;
  // Up to 100 corners at least 10 pixels apart, chosen once so that their search is not timed.
  cv::goodFeaturesToTrack(pictures().gray, from, 100, 0.01, 10);
  // No starting guess is passed in `to`, so each iteration does the full search again for a shift
  // of about (2, 1).
  for (auto _ : state) cv::calcOpticalFlowPyrLK(pictures().gray, pictures().moved, from, to, status, error);
}
BENCHMARK(opticalFlow)->Unit(benchmark::kMicrosecond);

}  // namespace
