#pragma once
// The accuracy report: the synthetic camera over a fixed, seeded set of
// pictures, and how often and how well the tracker finds the right page.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/vision/page_database.hpp"
#include "platform/backends/vision/page_finder.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"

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
};

struct ReportBin {
  std::string label;
  int frames = 0;
  int found = 0;
  double share() const { return frames ? double(found) / frames : 0.0; }
};

struct TrackingReport {
  std::vector<ReportBin> byCoverage;  // at least 25 %, 10 to 25 %, 5 to 10 %
  std::vector<ReportBin> byTilt;      // 0-15, 15-30, 30-45, 45-60 degrees
  ReportBin large45, middle45;        // at least 25 % and 10 to 25 %, tilt up to 45 degrees
  int pageFrames = 0;
  int wrongPage = 0;                  // frames in which another page of the book is reported
  int emptyFrames = 0, foundOnEmpty = 0;
  int otherFrames = 0, foundOnOther = 0;
  std::vector<double> cornerErrors;   // px, one per corner of each right page found
  std::vector<double> rotationErrors; // degrees
  std::vector<int> framesUntilLost;
  double cornerMedian() const;
  double corner95() const;
  double rotationMedian() const;
  double rotation95() const;
  void print(std::ostream& out) const;
};

// `book`: the pages the tracker knows; `others`: another book's pages, drawn
// but never to be found.
TrackingReport runTrackingReport(const std::vector<SyntheticPage>& book, std::shared_ptr<const PageDatabase> pages,
                                 const std::vector<SyntheticPage>& others, const ReportSettings& settings);

}  // namespace platform::vision
