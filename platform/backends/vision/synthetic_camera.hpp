#pragma once
// The synthetic camera: pages drawn over a desk with a scripted or random
// motion, and the true pose of every page in every picture.
#include <filesystem>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/backends/vision/camera_source.hpp"

namespace platform::vision {

// How one page lies in one picture.
struct Placement {
  double coverage = 0.35;      // share of the picture a face-on page would fill
  double tilt = 0.0;           // degrees away from face-on
  double tiltDirection = 0.0;  // degrees, the in-page direction of the tilt axis
  double turn = 0.0;           // degrees, in-plane turn
  double x = 0.0, y = 0.0;     // page centre, -1..1 across the room the picture leaves
  double light = 1.0;          // brightness factor of the whole picture
  double blur = 0.0;           // Gaussian blur sigma, pixels
  double noise = 0.0;          // sensor noise sigma, grey levels
  double hand = 0.0;           // share of the page a hand covers
  // What phones and books add (all off by default):
  double bend = 0.0;           // lift of the page's spine edge (its left), share of the page's width
  double glare = 0.0;          // strength of a bright glare patch on the page, 0..1
  double motion = 0.0;         // motion blur length, pixels
  double motionDirection = 0.0;  // degrees, direction of the motion in the picture
  double defocus = 0.0;        // defocus disc radius, pixels
  double warmth = 0.0;         // white balance drift, -1 (blue) to 1 (orange)
  double shot = 0.0;           // noise that grows in low light: sigma shot / light, grey levels
  double jpeg = 0.0;           // JPEG quality the picture is stored at, 0: not stored
  int background = -1;         // picture behind the pages: index into the camera's backgrounds, -1 the desk
};

// A run of pictures: each page named moves from `from` to `to` over `frames`
// pictures. No page: an empty desk.
struct MotionSegment {
  int frames = 1;
  std::vector<std::string> pages;
  std::vector<Placement> from, to;  // one per page
};

struct SyntheticPage {
  std::string name;
  cv::Mat image;       // BGR
  double width = 1.0;  // printed width, scene units
};

class SyntheticCamera : public CameraSource {
 public:
  SyntheticCamera(std::vector<SyntheticPage> pages, Intrinsics intrinsics, std::vector<MotionSegment> motion,
                  std::uint64_t seed = 1);

  // Each page in turn, gently swaying for `framesEach` pictures, with a
  // short empty gap after each.
  static std::vector<MotionSegment> gentleTour(const std::vector<std::string>& pages, int framesEach = 45);
  // One page held still in the middle of the picture, for as long as a run
  // lasts.
  static std::vector<MotionSegment> hold(const std::string& page);

  // Follow the scene that is open: when another scene opens, its pages are
  // drawn from then on, each in turn for `framesEach` pictures (a camera
  // made with a motion file or a held page keeps its pages). With `loop`
  // (a window) the tour starts again after its last page and a scene
  // without pages shows the empty desk, so the camera never ends.
  void followScenes(int framesEach, bool loop) {
    followTour_ = framesEach;
    loop_ = loop;
  }
  void followPages(const std::vector<PageImage>& pages) override;

  bool read(CameraFrame& frame) override;
  cv::Size size() const override { return intrinsics_.size; }
  const Intrinsics& intrinsics() const override { return intrinsics_; }
  std::string describe() const override { return "synthetic"; }
  // Pictures that may stand behind the pages (Placement::background); each
  // is scaled and cropped to fill the picture.
  void setBackgrounds(const std::vector<cv::Mat>& pictures);

  // Draws one picture with `pages` (indexes into the camera's pages) placed
  // as given, fills in the truth. `index` seeds the noise.
  void render(const std::vector<int>& pages, const std::vector<Placement>& placements, std::uint64_t index,
              CameraFrame& frame);
  int pageIndex(std::string_view name) const;
  const std::vector<SyntheticPage>& pages() const { return pages_; }
  std::size_t frameCount() const;

 private:
  void preparePages();  // levels_ and segmentPages_ for pages_ and motion_

  std::vector<SyntheticPage> pages_;
  std::vector<std::vector<cv::Mat>> levels_;  // each page halved again and again
  Intrinsics intrinsics_;
  std::vector<MotionSegment> motion_;
  std::vector<std::vector<int>> segmentPages_;
  std::uint64_t seed_;
  cv::Mat desk_;
  std::vector<cv::Mat> backgrounds_;
  cv::Mat scratch_, mask_;
  std::size_t segment_ = 0;
  int inSegment_ = 0;
  std::uint64_t next_ = 0;
  int followTour_ = 0;  // frames each page shows when following scenes; 0: not following
  bool loop_ = false;
};

// Builds a page's placement into a pose: rotation and translation in
// OpenCV camera axes (x right, y down, z forward), scene units.
void placePage(const Intrinsics& k, double width, double height, const Placement& p, cv::Matx33d& rotation,
               cv::Vec3d& translation);

}  // namespace platform::vision
