#pragma once
// The accuracy report: the synthetic camera over a fixed, seeded set of
// pictures, and how often and how well the tracker finds the right page.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/backends/vision/truth_file.hpp"

namespace platform::vision {

struct ReportSettings {
  int shots = 300;          // short runs of one page, each from a fresh start
  int framesPerShot = 4;    // pictures per run, the page drifting a little
  int emptyFrames = 1000;   // pictures of the desk alone
  int otherFrames = 300;    // pictures of another book's pages
  int departures = 20;      // pages that leave the picture, to count the frames until lost
  std::uint64_t seed = 7;
  cv::Size size{640, 480};
  double fieldOfView = 60.0;
  TrackerSettings tracker;
  // The hard camera: pages bent at the spine, glare, motion blur, defocus,
  // exposure and white-balance drift, noise growing in low light, JPEG at
  // phone quality, larger hands, pages partly out of the picture, and
  // photographs behind the pages (from `backgrounds`).
  bool hard = false;
  bool baseline = false;  // also run the textbook pipeline over the same pictures
  std::function<void(int done, int total)> progress;  // now and then, pictures drawn of all
};

struct ReportBin {
  std::string label;
  int frames = 0;
  int found = 0;
  double share() const { return frames ? double(found) / frames : 0.0; }
};

struct TrackingReport {
  std::string name = "tracker";       // what was measured: "tracker" or "textbook"
  std::vector<ReportBin> byCoverage;  // at least 25 %, 10 to 25 %, 5 to 10 %
  std::vector<ReportBin> byTilt;      // 0-15, 15-30, 30-45, 45-60 degrees
  ReportBin large45, middle45;        // at least 25 % and 10 to 25 %, tilt up to 45 degrees
  int pageFrames = 0;
  int wrongPage = 0;                  // frames in which another page of the book is reported
  int emptyFrames = 0, foundOnEmpty = 0;
  int otherFrames = 0, foundOnOther = 0;
  // px, one per corner of each right page found, from where the plane of
  // the page's flat part puts the corner: a bent page's spine corners curl
  // off that plane, and the content stands on the flat part.
  std::vector<double> cornerErrors;
  std::vector<double> printedCornerErrors;  // the same from the corners as drawn, spine corners where they curl
  std::vector<double> rotationErrors; // degrees
  std::vector<int> framesUntilLost;
  std::vector<ReportBin> byPage;      // per page of the book, 25 % or more, tilt up to 45 (label: the page)
  std::vector<std::string> missed;    // own pictures: those whose page was not found ("shot.jpg (bat)")
  std::vector<std::string> mistaken;  // each wrong page reported: "shown as reported" ("bat as cat")
  ReportBin foundWithin3;             // runs from a fresh start, 25 % or more, tilt up to 45: found by the 3rd picture
  double seconds = 0.0;               // time spent looking at the pictures (not a benchmark: the machine varies)
  int pictures = 0;                   // pictures looked at
  double cornerMedian() const;
  double corner95() const;
  double printedCornerMedian() const;
  double printedCorner95() const;
  double rotationMedian() const;
  double rotation95() const;
  void print(std::ostream& out) const;
};

// Where the plane of the flat part of `page`, placed as `truth` says, puts
// its four corners in the picture: the corners of a page that is not bent,
// and for a bent one where its spine corners would lie had it not curled.
// The report scores corners from these.
std::array<cv::Point2f, 4> flatPartCorners(const Intrinsics& k, const SyntheticPage& page, const TruePose& truth);

// `book`: the pages the tracker knows; `others`: another book's pages, drawn
// but never to be found.
TrackingReport runTrackingReport(const std::vector<SyntheticPage>& book, std::shared_ptr<const PageDatabase> pages,
                                 const std::vector<SyntheticPage>& others, const ReportSettings& settings);
// A placement of one page as the report draws a run's first picture: the
// hard camera's when `hard`, with `backgrounds` pictures to stand behind it.
Placement reportPlacement(cv::RNG& rng, bool hard, int backgrounds);
// The same over the same pictures for the tracker and, with
// `settings.baseline`, the textbook pipeline; `backgrounds` stand behind the
// pages of the hard camera.
std::vector<TrackingReport> runTrackingReports(const std::vector<SyntheticPage>& book,
                                               std::shared_ptr<const PageDatabase> pages,
                                               const std::vector<SyntheticPage>& others, const ReportSettings& settings,
                                               const std::vector<cv::Mat>& backgrounds = {});
// The reports side by side, one column each.
void printReports(std::ostream& out, const std::vector<TrackingReport>& reports);
// Each page's share found at 25 % or more up to 45 degrees, one column per
// report, beside `scores` (one per page, in the book's order; may be empty).
void printPageRecall(std::ostream& out, const std::vector<TrackingReport>& reports, const std::vector<int>& scores);

// The user's own pictures: each one of `truth` (files in `folder`) looked at
// on its own, the right page and its corners against the truth, for the
// tracker and, with `settings.baseline`, the textbook pipeline. Every page
// named must be in `pages` and every picture must be a picture file, both
// checked before any is looked at: std::runtime_error "TRUTH:LINE: what"
// (`truthName`: the truth file as named in errors). Pictures may differ in
// size; each gets a pinhole lens of `settings.fieldOfView` (vertical).
std::vector<TrackingReport> runTruthReports(const std::filesystem::path& folder, const std::vector<TruthPicture>& truth,
                                            const std::string& truthName, std::shared_ptr<const PageDatabase> pages,
                                            const ReportSettings& settings);
// `count` pictures of the camera of `settings.hard`, placed as the report
// places them, every fourth with no page, each handed to `write` with its
// file name ("picture-001.jpg"); returns their truth.
std::vector<TruthPicture> renderTruthPictures(const std::vector<SyntheticPage>& book, const ReportSettings& settings,
                                              const std::vector<cv::Mat>& backgrounds, int count,
                                              const std::function<void(const std::string&, const cv::Mat&)>& write);
// Their figures side by side, one column each.
void printTruthReports(std::ostream& out, const std::vector<TrackingReport>& reports);

}  // namespace platform::vision
