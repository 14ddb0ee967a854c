/*
 * Measures page finding against drawn pictures whose true poses are known. One run sends its
 * pictures from a single camera through a single finder and adds the outcome to a TrackingReport,
 * in four stages: pages of the book, the bare desk, pages of another book, and pages that are
 * taken away. The stages share one random generator and one picture counter, so their order is
 * part of the result. Raw errors are kept, and medians and 95th percentiles are worked out from
 * them on request.
 */
#include "platform/backends/vision/tracking_report.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace platform::vision {

namespace {

// Interpolates between the two sorted neighbours of position q * (n - 1); no values give 0. With
// four values and q = 0.95 the position is 2.85, so the result is 0.15 of the third value plus
// 0.85 of the fourth. The vector is taken by value because sorting reorders it.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const std::size_t i = std::size_t(at);
  const double f = at - double(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// Angle in degrees of the single rotation that leads from a to b, using trace = 1 + 2 cos(angle).
// The clamp matters for nearly equal rotations, where rounding can push the cosine just past 1 and
// acos would give NaN.
double rotationGap(const cv::Matx33d& a, const cv::Matx33d& b) {
  const cv::Matx33d gap = a.t() * b;
  return std::acos(std::clamp((cv::trace(gap) - 1) / 2, -1.0, 1.0)) * 180.0 / CV_PI;
}

// A random placement: coverage spread evenly over the three bins (each
// log-uniform), any tilt up to 60 degrees, any turn, light, blur, noise, and
// now and then a hand.
Placement randomPlacement(cv::RNG& rng) {
  static const double bins[3][2] = {{0.25, 0.9}, {0.10, 0.25}, {0.05, 0.10}};
  // The integer form of uniform leaves out its upper bound, so this picks 0, 1 or 2.
  const auto& bin = bins[rng.uniform(0, 3)];
  Placement p;
  p.coverage = std::exp(rng.uniform(std::log(bin[0]), std::log(bin[1])));
  p.tilt = rng.uniform(0.0, 60.0);
  p.tiltDirection = rng.uniform(0.0, 180.0);
  p.turn = rng.uniform(-180.0, 180.0);
  p.x = rng.uniform(-0.8, 0.8);
  p.y = rng.uniform(-0.8, 0.8);
  p.light = rng.uniform(0.6, 1.4);
  p.blur = rng.uniform(0.0, 1.2);
  p.noise = rng.uniform(0.0, 5.0);
  // Three of the ten equally likely values, 0 to 2, bring a hand.
  p.hand = rng.uniform(0, 10) < 3 ? rng.uniform(0.05, 0.25) : 0.0;
  return p;
}

}  // namespace

double TrackingReport::cornerMedian() const { return quantile(cornerErrors, 0.5); }
double TrackingReport::corner95() const { return quantile(cornerErrors, 0.95); }
double TrackingReport::rotationMedian() const { return quantile(rotationErrors, 0.5); }
double TrackingReport::rotation95() const { return quantile(rotationErrors, 0.95); }

TrackingReport runTrackingReport(const std::vector<SyntheticPage>& book, std::shared_ptr<const PageDatabase> pages,
                                 const std::vector<SyntheticPage>& others, const ReportSettings& s) {
  TrackingReport r;
  // The order of both lists is fixed by the indexes used when counting below.
  r.byCoverage = {{"at least 25 %"}, {"10 to 25 %"}, {"5 to 10 %"}};
  r.byTilt = {{"tilt 0-15"}, {"tilt 15-30"}, {"tilt 30-45"}, {"tilt 45-60"}};
  r.large45.label = "at least 25 %, tilt up to 45";
  r.middle45.label = "10 to 25 %, tilt up to 45";
  const Intrinsics k = Intrinsics::fromFieldOfView(s.size, s.fieldOfView);
  // The book comes first, so an index into the book is also the camera's index, and the other
  // pages start at book.size().
  std::vector<SyntheticPage> all = book;
  all.insert(all.end(), others.begin(), others.end());
  // No motion is given because each picture is placed by hand through render.
  SyntheticCamera camera(all, k, {}, s.seed);
  PageFinder finder(pages, k, s.tracker);
  cv::RNG rng(s.seed);
  CameraFrame frame;
  // Runs on through all stages, so no two pictures share a noise seed.
  std::uint64_t index = 0;

  // Short runs of one page of the book.
  for (int shot = 0; shot < s.shots; ++shot) {
    const int page = rng.uniform(0, int(book.size()));
    const Placement a = randomPlacement(rng);
    Placement b = a;
    b.turn += rng.uniform(-4.0, 4.0);
    b.x = std::clamp(a.x + rng.uniform(-0.05, 0.05), -1.0, 1.0);
    b.y = std::clamp(a.y + rng.uniform(-0.05, 0.05), -1.0, 1.0);
    finder.reset();
    for (int f = 0; f < s.framesPerShot; ++f) {
      // Four frames give t = 0, 1/3, 2/3 and 1; a run of one frame stays at the start and avoids a
      // division by zero.
      const double t = s.framesPerShot > 1 ? double(f) / (s.framesPerShot - 1) : 0.0;
      Placement p = a;
      p.turn = a.turn + (b.turn - a.turn) * t;
      p.x = a.x + (b.x - a.x) * t;
      p.y = a.y + (b.y - a.y) * t;
      camera.render({page}, {p}, index++, frame);
      finder.process(frame.image);
      const TruePose& truth = frame.truth.front();
      // Tracks carry the database's page number, which need not match the camera's index, so the
      // page is looked up by name.
      const int wanted = pages->find(book[std::size_t(page)].name);
      bool right = false, wrong = false;
      for (const PageTrack& tr : finder.tracks()) {
        if (tr.page != wanted) {
          wrong = true;
          continue;
        }
        right = true;
        // A right track that is not fresh still counts as found but adds no errors.
        if (!tr.fresh) continue;
        for (int c = 0; c < 4; ++c) r.cornerErrors.push_back(cv::norm(tr.corners[std::size_t(c)] - truth.corners[std::size_t(c)]));
        r.rotationErrors.push_back(rotationGap(tr.rotation, truth.rotation));
      }
      ++r.pageFrames;
      // Counted once per picture, however many wrong tracks it holds; the right page may be found
      // in the same picture.
      if (wrong) ++r.wrongPage;
      const double cover = truth.coverage;
      // Binned by the coverage the camera reports, not the one asked for. Below 5 % the picture
      // counts only in pageFrames and wrongPage.
      ReportBin* bin = cover >= 0.25 ? &r.byCoverage[0] : cover >= 0.10 ? &r.byCoverage[1]
                       : cover >= 0.05 ? &r.byCoverage[2] : nullptr;
      if (bin) {
        ++bin->frames;
        bin->found += right;
        // A tilt of 50 gives 50 / 15 = 3, the last bin; min keeps a tilt of exactly 60 there too.
        ReportBin& tilt = r.byTilt[std::size_t(std::min(3, int(p.tilt / 15)))];
        ++tilt.frames;
        tilt.found += right;
        if (p.tilt <= 45 && cover >= 0.25) {
          ++r.large45.frames;
          r.large45.found += right;
        } else if (p.tilt <= 45 && cover >= 0.10) {
          ++r.middle45.frames;
          r.middle45.found += right;
        }
      }
    }
  }
  // The desk alone, then another book's pages: nothing may be found.
  finder.reset();
  for (int f = 0; f < s.emptyFrames; ++f) {
    Placement look = randomPlacement(rng);
    look.coverage = 0.0;
    camera.render({}, {look}, index++, frame);
    finder.process(frame.image);
    // Adds up tracks, not pictures, so one picture can add more than one.
    for (const PageTrack& tr : finder.tracks()) r.foundOnEmpty += tr.foundNow;
    ++r.emptyFrames;
  }
  finder.reset();
  for (int f = 0; f < s.otherFrames && !others.empty(); ++f) {
    if (f % s.framesPerShot == 0) finder.reset();
    camera.render({int(book.size()) + rng.uniform(0, int(others.size()))}, {randomPlacement(rng)}, index++, frame);
    finder.process(frame.image);
    for (const PageTrack& tr : finder.tracks()) r.foundOnOther += tr.foundNow;
    ++r.otherFrames;
  }
  // Pages that leave: shown face-on until found, then gone; count until lost.
  for (int d = 0; d < s.departures; ++d) {
    finder.reset();
    const int page = rng.uniform(0, int(book.size()));
    Placement p;
    p.coverage = rng.uniform(0.2, 0.5);
    p.turn = rng.uniform(-30.0, 30.0);
    p.noise = 2;
    for (int f = 0; f < 6; ++f) {
      camera.render({page}, {p}, index++, frame);
      finder.process(frame.image);
    }
    // A page that was not being tracked cannot be lost, so this departure leaves no entry.
    if (finder.tracks().empty()) continue;
    int gone = 0;
    for (; gone < 100; ++gone) {
      camera.render({}, {p}, index++, frame);
      finder.process(frame.image);
      if (!finder.lost().empty()) break;
    }
    // Lost on the first empty picture gives 1; a page still not lost after 100 pictures is entered
    // as 101.
    r.framesUntilLost.push_back(gone + 1);
  }
  return r;
}

void TrackingReport::print(std::ostream& out) const {
  out << fmt::format("{:<34} {:>7} {:>7} {:>8}\n", "right page found", "frames", "found", "share");
  const auto row = [&](const ReportBin& b) {
    out << fmt::format("  {:<32} {:>7} {:>7} {:>7.1f}%\n", b.label, b.frames, b.found, 100.0 * b.share());
  };
  out << " by how much of the picture the page fills\n";
  for (const auto& b : byCoverage) row(b);
  out << " by tilt (page filling 5 % or more)\n";
  for (const auto& b : byTilt) row(b);
  out << " targets\n";
  row(large45);
  row(middle45);
  out << fmt::format("wrong page reported          {} of {} frames\n", wrongPage, pageFrames);
  out << fmt::format("found with no page           {} in {} frames\n", foundOnEmpty, emptyFrames);
  out << fmt::format("found on another book        {} in {} frames\n", foundOnOther, otherFrames);
  out << fmt::format("corner error, px             median {:.2f}, 95th percentile {:.2f}\n", cornerMedian(), corner95());
  out << fmt::format("rotation error, degrees      median {:.2f}, 95th percentile {:.2f}\n", rotationMedian(),
                     rotation95());
  // Copied to double for quantile. The count printed is of entries made, which can be lower than
  // the departures asked for.
  std::vector<double> lost(framesUntilLost.begin(), framesUntilLost.end());
  out << fmt::format("frames until lost            median {:.0f}, most {:.0f} ({} pages left the picture)\n",
                     quantile(lost, 0.5), lost.empty() ? 0.0 : *std::max_element(lost.begin(), lost.end()),
                     lost.size());
}

}  // namespace platform::vision
