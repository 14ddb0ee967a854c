/*
 * Measures how well pages are found, by running the tracker and, if asked, the textbook pipeline
 * over pictures whose answers are known. The pictures are either drawn by the synthetic camera
 * from a seed or read from a folder with a list of true corners; a further function draws such a
 * folder's pictures and truth. Every subject sees the same pictures, and its tallies go into the
 * report with the same index, the tracker's being first. The printing functions rely on this: they
 * take the shared counts from the first report and give each report a column.
 */
#include "platform/backends/vision/tracking_report.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <opencv2/imgcodecs.hpp>

#include "platform/backends/vision/picture_file.hpp"
#include "platform/backends/vision/textbook_finder.hpp"

namespace platform::vision {

namespace {

// Interpolates between the two sorted values around position q * (n - 1). For 1, 2, 3, 10 and q =
// 0.5 the position is 1.5 and the result 2.5; for q = 0.95 it is 2.85 and the result 8.95. The
// vector is taken by value because it is sorted here. An empty one gives 0, so a printed 0 can
// also mean that nothing was measured.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const std::size_t i = std::size_t(at);
  const double f = at - double(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// The angle of the single turn that leads from a to b, in degrees. A rotation's trace is 1 + 2
// cos(angle), so a trace of 1 gives 90 degrees. Rounding can push the cosine slightly past 1 for
// equal rotations, and acos would then return NaN; the clamp prevents that.
double rotationGap(const cv::Matx33d& a, const cv::Matx33d& b) {
  const cv::Matx33d gap = a.t() * b;
  return std::acos(std::clamp((cv::trace(gap) - 1) / 2, -1.0, 1.0)) * 180.0 / CV_PI;
}

// A random placement: coverage spread evenly over the three bins (each
// log-uniform), any tilt up to 60 degrees, any turn, light, blur, noise, and
// now and then a hand. The hard camera adds what phones and books do.
Placement randomPlacement(cv::RNG& rng, bool hard, int backgrounds) {
  static const double bins[3][2] = {{0.25, 0.9}, {0.10, 0.25}, {0.05, 0.10}};
  const auto& bin = bins[rng.uniform(0, 3)];
  Placement p;
  // Drawing the logarithm evenly favours small pages within a bin: in the first bin half the draws
  // fall below sqrt(0.25 * 0.9), about 0.47, not below the middle 0.575.
  p.coverage = std::exp(rng.uniform(std::log(bin[0]), std::log(bin[1])));
  p.tilt = rng.uniform(0.0, 60.0);
  p.tiltDirection = rng.uniform(0.0, 180.0);
  p.turn = rng.uniform(-180.0, 180.0);
  p.x = rng.uniform(-0.8, 0.8);
  p.y = rng.uniform(-0.8, 0.8);
  p.light = rng.uniform(0.6, 1.4);
  p.blur = rng.uniform(0.0, 1.2);
  p.noise = rng.uniform(0.0, 5.0);
  // The integer draw gives 0 to 9, the upper bound being excluded, so "< 3" means three times in
  // ten. The same pattern sets the odds of the effects below.
  p.hand = rng.uniform(0, 10) < 3 ? rng.uniform(0.05, 0.25) : 0.0;
  // The hard camera draws the plain values first and then replaces some of them. Adding, removing
  // or reordering a draw shifts all later ones, so the same seed would then give different
  // pictures.
  if (!hard) return p;
  p.light = rng.uniform(0.4, 1.5);
  p.blur = rng.uniform(0.0, 0.8);
  p.noise = rng.uniform(1.0, 4.0);
  p.shot = rng.uniform(1.0, 4.0);
  p.warmth = rng.uniform(-1.0, 1.0);
  p.bend = rng.uniform(0, 10) < 6 ? rng.uniform(0.0, 0.08) : 0.0;
  p.glare = rng.uniform(0, 10) < 3 ? rng.uniform(0.3, 0.8) : 0.0;
  p.motion = rng.uniform(0, 10) < 5 ? rng.uniform(1.0, 6.0) : 0.0;
  p.motionDirection = rng.uniform(0.0, 180.0);
  p.defocus = rng.uniform(0, 10) < 3 ? rng.uniform(0.5, 2.0) : 0.0;
  p.jpeg = rng.uniform(60.0, 90.0);
  // Without a redraw the hand from the plain draw stays, so a hard picture has a hand in about 0.4
  // + 0.6 * 0.3 = 58 % of cases.
  if (rng.uniform(0, 10) < 4) p.hand = rng.uniform(0.05, 0.3);
  if (rng.uniform(0, 10) < 2) {
    // Partly out of the picture, at one side or the other.
    p.x = (rng.uniform(0, 2) ? 1 : -1) * rng.uniform(1.0, 1.4);
  }
  // With no backgrounds the test stops before drawing, so the random sequence also depends on
  // whether there are any.
  p.background = backgrounds > 0 && rng.uniform(0, 10) < 7 ? rng.uniform(0, backgrounds) : -1;
  return p;
}

// What the report measures: the tracker, or the textbook pipeline, behind
// one face.
struct Subject {
  // Subjects are owned and destroyed through pointers to this base, hence the virtual destructor.
  virtual ~Subject() = default;
  virtual void reset() = 0;
  virtual void process(const cv::Mat& picture) = 0;
  virtual const std::vector<PageTrack>& tracks() const = 0;
  virtual const std::vector<int>& lost() const = 0;
};

// Wraps any finder that has reset, process, tracks and lost, so the finders need no common base
// class. The constructor passes its arguments on to the finder's own.
template <class Finder>
struct SubjectOf : Subject {
  template <class... A>
  explicit SubjectOf(A&&... a) : finder(std::forward<A>(a)...) {}
  void reset() override { finder.reset(); }
  void process(const cv::Mat& picture) override { finder.process(picture); }
  const std::vector<PageTrack>& tracks() const override { return finder.tracks(); }
  const std::vector<int>& lost() const override { return finder.lost(); }
  Finder finder;
};

// One line of the reports' table: a label, a count, then a cell for each report.
template <class Cell>
void printRow(std::ostream& out, const std::vector<TrackingReport>& reports, const std::string& label,
              const std::string& count, const Cell& cell) {
  // The fixed widths keep rows aligned across calls; a label longer than 36 characters pushes its
  // row's cells to the right.
  std::string line = fmt::format("{:<36} {:>7}", label, count);
  for (const auto& r : reports) line += fmt::format(" {:>10}", cell(r));
  out << line << '\n';
}

// The first 20 of `items`, then how many more.
std::string listed(const std::vector<std::string>& items) {
  // 23 items give 20 names followed by "and 3 more".
  constexpr std::size_t kShown = 20;
  std::string names;
  for (std::size_t i = 0; i < std::min(kShown, items.size()); ++i) names += (i ? ", " : "") + items[i];
  if (items.size() > kShown) names += fmt::format(" and {} more", items.size() - kShown);
  return names;
}

}  // namespace

// Projects the corners of the page as a flat sheet, leaving any bend out. The page's origin is its
// centre with y down, and the corners run top left, top right, bottom right, bottom left, the
// order in which they are compared with a track's corners. The height follows from the picture's
// shape: a width of 1 and an image of 600 by 800 pixels give a half height of 0.667. The corners
// must lie in front of the camera, since the projection divides by depth.
std::array<cv::Point2f, 4> flatPartCorners(const Intrinsics& k, const SyntheticPage& page, const TruePose& truth) {
  const double halfWidth = page.width / 2, halfHeight = page.width * page.image.rows / page.image.cols / 2;
  const cv::Point2d corners[4] = {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight},
                                  {-halfWidth, halfHeight}};
  std::array<cv::Point2f, 4> out;
  for (std::size_t i = 0; i < 4; ++i) {
    const cv::Vec3d q = k.matrix * (truth.rotation * cv::Vec3d(corners[i].x, corners[i].y, 0) + truth.translation);
    out[i] = cv::Point2f(float(q[0] / q[2]), float(q[1] / q[2]));
  }
  return out;
}

// Gives code outside this file the same distribution of placements that the report draws from.
Placement reportPlacement(cv::RNG& rng, bool hard, int backgrounds) { return randomPlacement(rng, hard, backgrounds); }

double TrackingReport::cornerMedian() const { return quantile(cornerErrors, 0.5); }
double TrackingReport::corner95() const { return quantile(cornerErrors, 0.95); }
double TrackingReport::printedCornerMedian() const { return quantile(printedCornerErrors, 0.5); }
double TrackingReport::printedCorner95() const { return quantile(printedCornerErrors, 0.95); }
double TrackingReport::rotationMedian() const { return quantile(rotationErrors, 0.5); }
double TrackingReport::rotation95() const { return quantile(rotationErrors, 0.95); }

TrackingReport runTrackingReport(const std::vector<SyntheticPage>& book, std::shared_ptr<const PageDatabase> pages,
                                 const std::vector<SyntheticPage>& others, const ReportSettings& s) {
  // With the baseline off exactly one report comes back, the tracker's, so front() is the whole
  // result.
  ReportSettings one = s;
  one.baseline = false;
  return runTrackingReports(book, std::move(pages), others, one).front();
}

std::vector<TrackingReport> runTrackingReports(const std::vector<SyntheticPage>& book,
                                               std::shared_ptr<const PageDatabase> pages,
                                               const std::vector<SyntheticPage>& others, const ReportSettings& s,
                                               const std::vector<cv::Mat>& backgrounds) {
  // Camera and finders share one lens, so pose errors do not include a lens mismatch.
  const Intrinsics k = Intrinsics::fromFieldOfView(s.size, s.fieldOfView);
  std::vector<std::unique_ptr<Subject>> subjects;
  // The tracker must stay at index 0: the report names, the progress count and the departures test
  // below depend on it.
  subjects.push_back(std::make_unique<SubjectOf<PageFinder>>(pages, k, s.tracker));
  if (s.baseline) subjects.push_back(std::make_unique<SubjectOf<TextbookFinder>>(pages, k));
  std::vector<TrackingReport> reports(subjects.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    TrackingReport& r = reports[i];
    r.name = i == 0 ? "tracker" : "textbook";
    r.byCoverage = {{"at least 25 %"}, {"10 to 25 %"}, {"5 to 10 %"}};
    r.byTilt = {{"tilt 0-15"}, {"tilt 15-30"}, {"tilt 30-45"}, {"tilt 45-60"}};
    r.large45.label = "at least 25 %, tilt up to 45";
    r.middle45.label = "10 to 25 %, tilt up to 45";
    r.foundWithin3.label = "found by the 3rd picture, 25 %+";
    for (const auto& page : book) r.byPage.push_back({page.name});
  }
  // The other book's pages follow the book's own, so an index below book.size() is the same page
  // in both lists, and other page n is book.size() + n.
  std::vector<SyntheticPage> all = book;
  all.insert(all.end(), others.begin(), others.end());
  SyntheticCamera camera(all, k, {}, s.seed);
  if (s.hard) camera.setBackgrounds(backgrounds);
  const int nBackgrounds = s.hard ? int(backgrounds.size()) : 0;
  cv::RNG rng(s.seed);
  CameraFrame frame;
  std::uint64_t index = 0;
  const int total = s.shots * s.framesPerShot + s.emptyFrames + (others.empty() ? 0 : s.otherFrames);
  int drawn = 0;
  // Shows the current picture to one subject and times it. Only process lies between the two clock
  // readings, so drawing the picture is not counted. Progress is counted for subject 0 alone, so a
  // picture shown to two subjects counts once.
  const auto look = [&](std::size_t i) {
    if (i == 0 && s.progress && ++drawn % 200 == 0) s.progress(drawn, total);
    const auto start = std::chrono::steady_clock::now();
    subjects[i]->process(frame.image);
    reports[i].seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++reports[i].pictures;
  };
  const auto resetAll = [&] {
    for (auto& subject : subjects) subject->reset();
  };

  // Short runs of one page of the book.
  std::vector<int> firstFound(subjects.size());
  for (int shot = 0; shot < s.shots; ++shot) {
    const int page = rng.uniform(0, int(book.size()));
    const Placement a = randomPlacement(rng, s.hard, nBackgrounds);
    // Only turn and position change during a run; tilt, size and light stay as drawn. The limit
    // for x is 1.5 because the hard camera may start a page as far out as 1.4.
    Placement b = a;
    b.turn += rng.uniform(-4.0, 4.0);
    b.x = std::clamp(a.x + rng.uniform(-0.05, 0.05), -1.5, 1.5);
    b.y = std::clamp(a.y + rng.uniform(-0.05, 0.05), -1.0, 1.0);
    // Each run starts with nothing found, so firstFound measures a fresh search and not a page
    // held over from the run before.
    resetAll();
    std::fill(firstFound.begin(), firstFound.end(), -1);
    bool enteredLarge = false;
    for (int f = 0; f < s.framesPerShot; ++f) {
      // Five frames give 0, 0.25, 0.5, 0.75 and 1. A run of one frame stays at the start, which
      // avoids dividing by zero.
      const double t = s.framesPerShot > 1 ? double(f) / (s.framesPerShot - 1) : 0.0;
      Placement p = a;
      p.turn = a.turn + (b.turn - a.turn) * t;
      p.x = a.x + (b.x - a.x) * t;
      p.y = a.y + (b.y - a.y) * t;
      // The growing index seeds the noise, so no two pictures of a report share a noise seed.
      camera.render({page}, {p}, index++, frame);
      const TruePose& truth = frame.truth.front();
      const auto plane = flatPartCorners(k, book[std::size_t(page)], truth);
      const int wanted = pages->find(book[std::size_t(page)].name);
      const double cover = truth.coverage;
      // Whether a run counts for the third-picture target is settled by its first picture, even if
      // the page's coverage changes later.
      if (f == 0) enteredLarge = cover >= 0.25 && p.tilt <= 45;
      for (std::size_t i = 0; i < subjects.size(); ++i) {
        look(i);
        TrackingReport& r = reports[i];
        bool right = false, wrong = false;
        for (const PageTrack& tr : subjects[i]->tracks()) {
          if (tr.page != wanted) {
            // Several wrong tracks in one picture add one entry and one wrong picture. The right
            // page can still be found in that same picture, so right and wrong do not exclude each
            // other.
            if (!wrong)
              r.mistaken.push_back(fmt::format("{} as {}", book[std::size_t(page)].name,
                                               pages->pages()[std::size_t(tr.page)].name));
            wrong = true;
            continue;
          }
          right = true;
          // A track that is not fresh still counts as found, but its corners and rotation stay out
          // of the error figures.
          if (!tr.fresh) continue;
          // The first error is taken against the flat page, the second against the corners in the
          // camera's truth, which the printout calls "as drawn".
          for (std::size_t c = 0; c < 4; ++c) {
            r.cornerErrors.push_back(cv::norm(tr.corners[c] - plane[c]));
            r.printedCornerErrors.push_back(cv::norm(tr.corners[c] - truth.corners[c]));
          }
          r.rotationErrors.push_back(rotationGap(tr.rotation, truth.rotation));
        }
        if (right && firstFound[i] < 0) firstFound[i] = f;
        ++r.pageFrames;
        if (wrong) ++r.wrongPage;
        ReportBin* bin = cover >= 0.25 ? &r.byCoverage[0] : cover >= 0.10 ? &r.byCoverage[1]
                         : cover >= 0.05 ? &r.byCoverage[2] : nullptr;
        // A page covering under 5 % has already been counted in pageFrames and perhaps in
        // wrongPage, but it enters no recall figure, by tilt or otherwise.
        if (!bin) continue;
        ++bin->frames;
        bin->found += right;
        // A tilt of 37 gives 37 / 15 = 2, the bin for 30 to 45. The minimum keeps a tilt of
        // exactly 60, which would give 4, in the last bin.
        ReportBin& tilt = r.byTilt[std::size_t(std::min(3, int(p.tilt / 15)))];
        ++tilt.frames;
        tilt.found += right;
        // The per-page figures use the same pictures as the 25 % target, so their frames add up to
        // large45.frames.
        if (p.tilt <= 45 && cover >= 0.25) {
          ++r.large45.frames;
          r.large45.found += right;
          ++r.byPage[std::size_t(page)].frames;
          r.byPage[std::size_t(page)].found += right;
        } else if (p.tilt <= 45 && cover >= 0.10) {
          ++r.middle45.frames;
          r.middle45.found += right;
        }
      }
    }
    // Runs shorter than three pictures could not give a fair answer and are left out. firstFound
    // counts from 0, so "by the third picture" means 0, 1 or 2.
    if (enteredLarge && s.framesPerShot >= 3)
      for (std::size_t i = 0; i < subjects.size(); ++i) {
        ++reports[i].foundWithin3.frames;
        reports[i].foundWithin3.found += firstFound[i] >= 0 && firstFound[i] < 3;
      }
  }
  // The desk alone (or a photograph), then another book's pages: nothing may be found.
  resetAll();
  for (int f = 0; f < s.emptyFrames; ++f) {
    // A full placement is drawn although no page is shown, because light, noise, blur and
    // background apply to the whole picture.
    Placement none = randomPlacement(rng, s.hard, nBackgrounds);
    none.coverage = 0.0;
    camera.render({}, {none}, index++, frame);
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      look(i);
      // Counting foundNow charges a false page when it appears, not again for each picture in
      // which it is kept. Resetting between these pictures would change what is counted.
      for (const PageTrack& tr : subjects[i]->tracks()) reports[i].foundOnEmpty += tr.foundNow;
      ++reports[i].emptyFrames;
    }
  }
  resetAll();
  for (int f = 0; f < s.otherFrames && !others.empty(); ++f) {
    // A reset every framesPerShot pictures gives the other book the same fresh starts as the runs
    // above, though here each picture shows a newly drawn page and placement.
    if (f % s.framesPerShot == 0) resetAll();
    camera.render({int(book.size()) + rng.uniform(0, int(others.size()))}, {randomPlacement(rng, s.hard, nBackgrounds)},
                  index++, frame);
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      look(i);
      for (const PageTrack& tr : subjects[i]->tracks()) reports[i].foundOnOther += tr.foundNow;
      ++reports[i].otherFrames;
    }
  }
  // Pages that leave: shown face-on until found, then gone; count until lost
  // (the tracker alone: the textbook pipeline forgets every picture).
  Subject& tracker = *subjects.front();
  for (int d = 0; d < s.departures; ++d) {
    tracker.reset();
    const int page = rng.uniform(0, int(book.size()));
    Placement p;
    p.coverage = rng.uniform(0.2, 0.5);
    p.turn = rng.uniform(-30.0, 30.0);
    p.noise = 2;
    // Six pictures of the same placement, differing only in noise, give the tracker time to settle
    // on the page.
    for (int f = 0; f < 6; ++f) {
      camera.render({page}, {p}, index++, frame);
      look(0);
    }
    // A page that was never found cannot be lost, so it adds no entry; framesUntilLost may
    // therefore hold fewer entries than s.departures.
    if (tracker.tracks().empty()) continue;
    int gone = 0;
    for (; gone < 100; ++gone) {
      camera.render({}, {p}, index++, frame);
      look(0);
      if (!tracker.lost().empty()) break;
    }
    // Lost in the first empty picture gives 1. If 100 empty pictures pass without a loss, the loop
    // ends with gone at 100 and the entry is 101.
    reports.front().framesUntilLost.push_back(gone + 1);
  }
  return reports;
}

void TrackingReport::print(std::ostream& out) const { printReports(out, {*this}); }

void printReports(std::ostream& out, const std::vector<TrackingReport>& reports) {
  if (reports.empty()) return;
  const TrackingReport& first = reports.front();
  const auto columns = [&](const std::string& label, const std::string& count, const auto& cell) {
    printRow(out, reports, label, count, cell);
  };
  // pick selects the same bin from any report: the first supplies label and frame count, each one
  // its own share. Its lambdas return references, so b stays valid as long as the reports do.
  const auto bins = [&](const std::string& indent, auto pick) {
    const ReportBin& b = pick(first);
    columns(indent + b.label, std::to_string(b.frames),
            [&](const TrackingReport& r) { return fmt::format("{:.1f}%", 100.0 * pick(r).share()); });
  };
  columns("right page found", "frames", [](const TrackingReport& r) { return r.name; });
  out << " by how much of the picture the page fills\n";
  for (std::size_t i = 0; i < first.byCoverage.size(); ++i)
    bins("  ", [i](const TrackingReport& r) -> const ReportBin& { return r.byCoverage[i]; });
  out << " by tilt (page filling 5 % or more)\n";
  for (std::size_t i = 0; i < first.byTilt.size(); ++i)
    bins("  ", [i](const TrackingReport& r) -> const ReportBin& { return r.byTilt[i]; });
  out << " targets\n";
  bins("  ", [](const TrackingReport& r) -> const ReportBin& { return r.large45; });
  bins("  ", [](const TrackingReport& r) -> const ReportBin& { return r.middle45; });
  columns("  found by the 3rd picture, 25 %+", std::to_string(first.foundWithin3.frames) + " runs",
          [](const TrackingReport& r) { return fmt::format("{:.1f}%", 100.0 * r.foundWithin3.share()); });
  columns("wrong page reported", std::to_string(first.pageFrames),
          [](const TrackingReport& r) { return std::to_string(r.wrongPage); });
  for (const auto& r : reports)
    if (!r.mistaken.empty()) out << fmt::format("  wrong pages ({}): {}\n", r.name, listed(r.mistaken));
  columns("found with no page", std::to_string(first.emptyFrames),
          [](const TrackingReport& r) { return std::to_string(r.foundOnEmpty); });
  columns("found on another book", std::to_string(first.otherFrames),
          [](const TrackingReport& r) { return std::to_string(r.foundOnOther); });
  const auto figure = [&](const std::string& label, auto value) {
    columns(label, "", [&](const TrackingReport& r) { return fmt::format("{:.2f}", value(r)); });
  };
  figure("corner error, median px", [](const TrackingReport& r) { return r.cornerMedian(); });
  figure("corner error, 95th percentile px", [](const TrackingReport& r) { return r.corner95(); });
  figure(" as drawn (bent spine curled), median", [](const TrackingReport& r) { return r.printedCornerMedian(); });
  figure(" as drawn, 95th percentile px", [](const TrackingReport& r) { return r.printedCorner95(); });
  figure("rotation error, median degrees", [](const TrackingReport& r) { return r.rotationMedian(); });
  figure("rotation error, 95th percentile deg", [](const TrackingReport& r) { return r.rotation95(); });
  figure("time a picture, ms (this machine)",
         [](const TrackingReport& r) { return r.pictures ? 1000.0 * r.seconds / r.pictures : 0.0; });
  // Copied into doubles for quantile. Only the first report is read, since departures are run for
  // the tracker alone.
  std::vector<double> lost(first.framesUntilLost.begin(), first.framesUntilLost.end());
  out << fmt::format("frames until lost (tracker)          median {:.0f}, most {:.0f} ({} pages left the picture)\n",
                     quantile(lost, 0.5), lost.empty() ? 0.0 : *std::max_element(lost.begin(), lost.end()),
                     lost.size());
}

// One row for each page, with scores matched to pages by index. Pages beyond the end of scores get
// a blank score, and pages that had no counted picture get "-" instead of a percentage.
void printPageRecall(std::ostream& out, const std::vector<TrackingReport>& reports, const std::vector<int>& scores) {
  if (reports.empty()) return;
  std::string head = fmt::format("{:<28} {:>6} {:>7}", "page, 25 %+ up to 45", "score", "frames");
  for (const auto& r : reports) head += fmt::format(" {:>10}", r.name);
  out << head << '\n';
  for (std::size_t p = 0; p < reports.front().byPage.size(); ++p) {
    const ReportBin& b = reports.front().byPage[p];
    std::string line = fmt::format("  {:<26} {:>6} {:>7}", b.label, p < scores.size() ? std::to_string(scores[p]) : "",
                                   b.frames);
    for (const auto& r : reports)
      line += b.frames ? fmt::format(" {:>9.1f}%", 100.0 * r.byPage[p].share()) : fmt::format(" {:>10}", "-");
    out << line << '\n';
  }
}

namespace {

// The shoelace formula: a rectangle of 100 by 50 sums to 10000 and gives 5000. The corners must
// follow the outline in order; the absolute value makes either direction work.
double outlineArea(const std::array<cv::Point2f, 4>& c) {
  double a = 0;
  for (std::size_t i = 0; i < 4; ++i) a += double(c[i].x) * c[(i + 1) % 4].y - double(c[(i + 1) % 4].x) * c[i].y;
  return std::abs(a) / 2;
}

}  // namespace

std::vector<TrackingReport> runTruthReports(const std::filesystem::path& folder, const std::vector<TruthPicture>& truth,
                                            const std::string& truthName, std::shared_ptr<const PageDatabase> pages,
                                            const ReportSettings& s) {
  // Everything checked before the first picture is looked at.
  for (const TruthPicture& picture : truth) {
    for (const TruthPage& page : picture.pages)
      if (pages->find(page.page) < 0)
        throw std::runtime_error(
            fmt::format("{}:{}: picture '{}': no page '{}' in the book", truthName, page.line, picture.file, page.page));
    try {
      pictureFileSize(folder / picture.file);
    } catch (const std::exception& e) {
      throw std::runtime_error(fmt::format("{}:{}: picture '{}': {}", truthName, picture.line, picture.file,
                                           problemWithout(e, folder / picture.file)));
    }
  }
  std::vector<TrackingReport> reports(s.baseline ? 2 : 1);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    TrackingReport& r = reports[i];
    r.name = i == 0 ? "tracker" : "textbook";
    // Unlike the drawn report, the last bin has no lower limit, so every listed page falls into
    // one of the three. The tilt bins stay empty, since the truth used here holds corners and no
    // pose.
    r.byCoverage = {{"at least 25 %"}, {"10 to 25 %"}, {"under 10 %"}};
    for (const auto& page : pages->pages()) r.byPage.push_back({page.name});
  }
  // One finder of each kind for each size of picture: the lens follows the size.
  std::map<std::pair<int, int>, std::vector<std::unique_ptr<Subject>>> finders;
  TrackerSettings stills = s.tracker;
  stills.stills = true;
  int done = 0;
  for (const TruthPicture& picture : truth) {
    const std::filesystem::path file = folder / picture.file;
    const cv::Mat image = readPicture(file, cv::IMREAD_COLOR);
    // The lookup creates an empty list for a size seen for the first time, and the check below
    // then fills it. Subjects are added in the same order as the reports, so index i means the
    // same finder in both.
    auto& subjects = finders[{image.cols, image.rows}];
    if (subjects.empty()) {
      const Intrinsics k = Intrinsics::fromFieldOfView(image.size(), s.fieldOfView);
      subjects.push_back(std::make_unique<SubjectOf<PageFinder>>(pages, k, stills));
      if (s.baseline) subjects.push_back(std::make_unique<SubjectOf<TextbookFinder>>(pages, k));
    }
    const double area = double(image.cols) * image.rows;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      TrackingReport& r = reports[i];
      // Pictures of one size share a finder, so without the reset a page from one photograph could
      // carry over into the next, unrelated one.
      subjects[i]->reset();
      const auto start = std::chrono::steady_clock::now();
      subjects[i]->process(image);
      r.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ++r.pictures;
      const auto& tracks = subjects[i]->tracks();
      if (picture.pages.empty()) {
        ++r.emptyFrames;
        // Adds at most one for each picture, however many pages were claimed. The picture is then
        // done, as it has no true page to compare with.
        r.foundOnEmpty += !tracks.empty();
        continue;
      }
      bool wrong = false;
      // A track is wrong only if its page is none of those listed for the picture. The first such
      // track is noted and the picture counts once.
      for (const PageTrack& tr : tracks)
        if (!wrong && std::none_of(picture.pages.begin(), picture.pages.end(),
                                   [&](const TruthPage& t) { return pages->find(t.page) == tr.page; })) {
          r.mistaken.push_back(fmt::format("{} as {}", picture.file, pages->pages()[std::size_t(tr.page)].name));
          wrong = true;
        }
      r.wrongPage += wrong;
      for (const TruthPage& t : picture.pages) {
        const int wanted = pages->find(t.page);
        const auto hit = std::find_if(tracks.begin(), tracks.end(), [&](const PageTrack& tr) { return tr.page == wanted; });
        const bool right = hit != tracks.end();
        ++r.pageFrames;
        const double cover = outlineArea(t.corners) / area;
        // The share of the picture comes from the true corners: an outline of 200000 square pixels
        // in a picture of 1000 by 1000 is 0.2 and goes into the middle bin.
        ReportBin& bin = r.byCoverage[cover >= 0.25 ? 0 : cover >= 0.10 ? 1 : 2];
        ++bin.frames;
        bin.found += right;
        ReportBin& byPage = r.byPage[std::size_t(wanted)];
        ++byPage.frames;
        byPage.found += right;
        if (!right) {
          r.missed.push_back(fmt::format("{} ({})", picture.file, t.page));
          continue;
        }
        // Corners are compared by index, so the truth must list them in the same order as a track
        // does.
        for (std::size_t c = 0; c < 4; ++c) r.cornerErrors.push_back(cv::norm(hit->corners[c] - t.corners[c]));
      }
    }
    if (s.progress) s.progress(++done, int(truth.size()));
  }
  return reports;
}

std::vector<TruthPicture> renderTruthPictures(const std::vector<SyntheticPage>& book, const ReportSettings& s,
                                              const std::vector<cv::Mat>& backgrounds, int count,
                                              const std::function<void(const std::string&, const cv::Mat&)>& write) {
  // The same seed, settings, book and backgrounds lead to the same sequence of placements, so a
  // folder can be drawn again.
  SyntheticCamera camera(book, Intrinsics::fromFieldOfView(s.size, s.fieldOfView), {}, s.seed);
  if (s.hard) camera.setBackgrounds(backgrounds);
  const int nBackgrounds = s.hard ? int(backgrounds.size()) : 0;
  cv::RNG rng(s.seed);
  CameraFrame frame;
  std::vector<TruthPicture> out;
  for (int i = 0; i < count; ++i) {
    TruthPicture picture{fmt::format("picture-{:03}.jpg", i + 1), {}, 0};
    Placement p = randomPlacement(rng, s.hard, nBackgrounds);
    // Every fourth picture shows no page: of eight, picture-004 and picture-008. Their entries
    // keep an empty page list, which runTruthReports counts as empty pictures.
    if (i % 4 == 3) {
      p.coverage = 0.0;
      camera.render({}, {p}, std::uint64_t(i), frame);
    } else {
      const int page = rng.uniform(0, int(book.size()));
      camera.render({page}, {p}, std::uint64_t(i), frame);
      TruthPage truth{book[std::size_t(page)].name, {}, 0};
      // These are the corners from the camera's truth, not those of flatPartCorners, so for a bent
      // page the two can differ.
      std::copy_n(frame.truth.front().corners.begin(), 4, truth.corners.begin());
      picture.pages.push_back(std::move(truth));
    }
    // The picture goes to the caller before its entry is moved into the result, because the move
    // empties the name.
    write(picture.file, frame.image);
    out.push_back(std::move(picture));
    if (s.progress) s.progress(i + 1, count);
  }
  return out;
}

void printTruthReports(std::ostream& out, const std::vector<TrackingReport>& reports) {
  if (reports.empty()) return;
  const TrackingReport& first = reports.front();
  const auto columns = [&](const std::string& label, const std::string& count, const auto& cell) {
    printRow(out, reports, label, count, cell);
  };
  // A bin without pages shows "-", so it cannot be mistaken for a recall of 0 %.
  const auto share = [](const ReportBin& b) { return b.frames ? fmt::format("{:.1f}%", 100.0 * b.share()) : "-"; };
  columns("right page found", "pages", [](const TrackingReport& r) { return r.name; });
  // Every true page is in exactly one coverage bin, so the bins' sums are the totals. The
  // percentage weighs each page equally and is not an average of the bins' shares.
  ReportBin all{"all"};
  for (const auto& b : first.byCoverage) all.frames += b.frames;
  columns("  all", std::to_string(all.frames), [](const TrackingReport& r) {
    int found = 0, frames = 0;
    for (const auto& b : r.byCoverage) found += b.found, frames += b.frames;
    return frames ? fmt::format("{:.1f}%", 100.0 * found / frames) : std::string("-");
  });
  out << " by how much of the picture the page fills\n";
  for (std::size_t i = 0; i < first.byCoverage.size(); ++i)
    columns("  " + first.byCoverage[i].label, std::to_string(first.byCoverage[i].frames),
            [&](const TrackingReport& r) { return share(r.byCoverage[i]); });
  // wrongPage rises at most once for each picture that has pages, so the count beside it is
  // pictures, not pages: 100 pictures with 25 empty give 75.
  columns("wrong page reported", std::to_string(first.pictures - first.emptyFrames),
          [](const TrackingReport& r) { return std::to_string(r.wrongPage); });
  columns("found with no page", std::to_string(first.emptyFrames),
          [](const TrackingReport& r) { return std::to_string(r.foundOnEmpty); });
  for (const auto& r : reports)
    if (!r.mistaken.empty()) out << fmt::format("  wrong pages ({}): {}\n", r.name, listed(r.mistaken));
  const auto figure = [&](const std::string& label, auto value) {
    columns(label, "", [&](const TrackingReport& r) { return fmt::format("{:.2f}", value(r)); });
  };
  figure("corner error, median px", [](const TrackingReport& r) { return r.cornerMedian(); });
  figure("corner error, 95th percentile px", [](const TrackingReport& r) { return r.corner95(); });
  figure("time a picture, ms (this machine)",
         [](const TrackingReport& r) { return r.pictures ? 1000.0 * r.seconds / r.pictures : 0.0; });
  // Entries are single pages, so a picture with two missed pages is named twice, each time with
  // the page in brackets.
  for (const auto& r : reports)
    if (!r.missed.empty()) out << fmt::format("missed by the {}: {}\n", r.name, listed(r.missed));
}

}  // namespace platform::vision
