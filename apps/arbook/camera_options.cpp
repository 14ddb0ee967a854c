/*
 * Turns the camera options of a command line into an opened picture source and a tracker attached
 * to the engine. addCameraOptions binds and checks the options. openCameraSource can then open a
 * camera, video or folder early and park it in `opened`, where makeCameraTracker picks it up. If
 * nothing is parked, makeCameraTracker opens the source itself or builds the synthetic camera from
 * the pictures of the running scene's pages. On each of these routes the recordings are wrapped
 * round the source once, before the tracker takes it.
 */
#include "apps/arbook/camera_options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <stdexcept>

#include "apps/arbook/cli.hpp"
#include "apps/arbook/near_names.hpp"
#include "platform/backends/vision/motion_file.hpp"
#include "platform/backends/vision/picture_file.hpp"
#include "platform/backends/vision/sources.hpp"
#include "platform/backends/vision/synthetic_camera.hpp"
#include "platform/backends/vision/camera_list.hpp"
#include "platform/backends/vision/video_writer.hpp"
#include "platform/core/load_error.hpp"
#include "platform/runtime/engine.hpp"
#ifdef __EMSCRIPTEN__
#include "platform/backends/web/web_camera.hpp"
#endif

namespace arbook {

namespace vision = platform::vision;

namespace {

// Both limits are allowed values: 64x4096 passes, 63x4096 is too small and 64x4097 too large.
constexpr int kLeastSide = 64, kMostSide = 4096;

// "WxH" as two whole numbers, whatever their size; nothing when badly written.
std::optional<std::pair<long long, long long>> sizeText(const std::string& text) {
  long long w = 0, h = 0;
  // from_chars accepts a minus sign, so the first character is checked to be a digit: '-640x480'
  // is badly written, not too small.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  const char* end = text.data() + text.size();
  auto [x, e1] = std::from_chars(text.data(), end, w);
  // The end is tested before *x and x[1] are read, so '640' and '640x' are refused without looking
  // past the text. The digit test on x[1] refuses '640x-480'.
  if (e1 != std::errc() || x + 1 >= end || *x != 'x' || !std::isdigit(static_cast<unsigned char>(x[1])))
    return std::nullopt;
  auto [rest, e2] = std::from_chars(x + 1, end, h);
  // Anything left after the second number, as in '640x480px', makes the text badly written. So
  // does a number that does not fit a long long.
  if (e2 != std::errc() || rest != end) return std::nullopt;
  return std::pair{w, h};
}

// "WxH", each side 64 to 4096, and nothing else.
std::optional<cv::Size> pictureSize(const std::string& text) {
  // Once the text has no problem, sizeText is known to give a value and both sides are at most
  // 4096, so the dereferences and the casts to int below cannot go wrong.
  if (!pictureSizeProblem(text).empty()) return std::nullopt;
  const auto wh = sizeText(text);
  return cv::Size(int(wh->first), int(wh->second));
}

}  // namespace

// This also serves as the check of two options: CLI11 takes an empty string as a pass and any
// other as the error text.
std::string pictureSizeProblem(const std::string& text) {
  const auto wh = sizeText(text);
  if (!wh) return fmt::format("expected WxH in pixels (such as 640x480), found '{}'", platform::textExcerpt(text));
  // The sides are still long long here, so '100000x480' is reported as too large with its own
  // numbers. The upper limit is tested first: '5000x10' is called too large, not too small.
  if (wh->first > kMostSide || wh->second > kMostSide)
    return fmt::format("{} is too large: each side at most {} pixels", text, kMostSide);
  if (wh->first < kLeastSide || wh->second < kLeastSide)
    return fmt::format("{} is too small: each side at least {} pixels", text, kLeastSide);
  return "";
}

int listCameras(std::ostream& out) {
  // Finding no camera is an answer and not a failure, so both ways out give kOk.
  const std::vector<vision::CameraDevice> cameras = vision::listCameras();
  if (cameras.empty()) {
    out << "no camera found (no /dev/video* device gives pictures); without one, --synthetic draws the book's "
           "pages itself and --video FILE plays a clip\n";
    return kOk;
  }
  for (const vision::CameraDevice& c : cameras) {
    out << fmt::format("--camera {}  {}", c.index, c.node.string());
    if (!c.name.empty()) out << "  " << c.name;
    // A device with a problem stays in the list, with the reason in brackets, so its number can
    // still be matched to its node.
    if (!c.problem.empty()) out << "  (" << c.problem << ")";
    std::vector<std::string> sizes;
    for (const cv::Size& s : c.sizes) sizes.push_back(fmt::format("{}x{}", s.width, s.height));
    if (!sizes.empty()) out << "  " << fmt::format("{}", fmt::join(sizes, ", "));
    out << '\n';
  }
  return kOk;
}

// The limits are captured by value, so the validator can be kept by an option long after this
// call. Both limits are allowed values.
CLI::Validator finiteRange(double low, double high) {
  return CLI::Validator(
      [low, high](const std::string& text) {
        double v = 0;
        const char* end = text.data() + text.size();
        // The whole text has to be the number: p stops early on '60deg', and a leading space or
        // plus sign is refused. from_chars also reads 'nan' and 'inf', and since every comparison
        // with nan is false, the range test alone would let nan pass.
        const auto [p, ec] = std::from_chars(text.data(), end, v);
        if (ec != std::errc() || p != end || !std::isfinite(v) || v < low || v > high)
          return fmt::format("'{}' is not a number from {} to {}", text, low, high);
        return std::string();
      },
      fmt::format("NUMBER in [{} - {}]", low, high));
}

// The pointer is null until addCameraOptions has run. The count is needed because a bare
// --synthetic leaves `motion` empty, just as if the option were not given.
bool CameraOptions::syntheticCamera() const { return synthetic && synthetic->count() > 0; }

// Camera numbers start at 0, so -1 is the value for no camera.
bool CameraOptions::any() const { return camera >= 0 || !video.empty() || !images.empty() || syntheticCamera(); }

// The options write straight into `o`, and `o` keeps pointers to two of them, so both the command
// and `o` must stay alive and in place through parsing and use.
void addCameraOptions(CLI::App& command, CameraOptions& o) {
  auto* cam = command.add_option("--camera", o.camera, "Run from live camera N (OpenCV video capture)")
                  ->check(CLI::Range(0, 99));
  auto* video = command.add_option("--video", o.video, "Run from the pictures of a video file");
  auto* images = command.add_option("--images", o.images, "Run from a folder of still images, one per frame");
  // Taking zero or one value lets --synthetic stand alone, which leaves `motion` empty and selects
  // the tour.
  auto* synthetic = command.add_option("--synthetic", o.motion,
                                       "Run from the synthetic camera: the scene's pages one after another (5 s "
                                       "each in a window), as the motion file given says, or with hold:PAGE one "
                                       "page held still")
                        ->expected(0, 1);
  // An exclusion works in both directions in CLI11, so naming each pair once is enough to allow
  // one source at most.
  cam->excludes(video)->excludes(images)->excludes(synthetic);
  video->excludes(images)->excludes(synthetic);
  images->excludes(synthetic);
  o.synthetic = synthetic;
  // For browser tests, whose fake camera plays .y4m clips; not in --help.
  command.add_option("--write-y4m", o.clip, "Also write the pictures to a .y4m clip (30 frames a second)")->group("");
  command.add_option("--seed", o.seed, "Seed of the synthetic camera's noise and random motion")
      ->check([](const std::string& text) {
        // Checked as text: a sign or a value past the range would otherwise wrap round.
        std::uint64_t v = 0;
        const char* end = text.data() + text.size();
        const auto [p, ec] = std::from_chars(text.data(), end, v);
        return text.empty() || text.find_first_not_of("0123456789") != std::string::npos || ec != std::errc() ||
                       p != end
                   ? fmt::format("'{}' is not a whole number from 0 to 18446744073709551615", text)
                   : std::string();
      });
  command.add_option("--picture-size", o.pictureSize, "Size of the synthetic camera's pictures, WxH")
      ->check(pictureSizeProblem);
  command.add_option("--camera-size", o.cameraSize,
                     "Picture size to ask of the live camera, WxH (it may give another: the size it gives is "
                     "logged and used)")
      ->check(pictureSizeProblem)
      ->needs(cam);
  command.add_flag("--list-cameras", o.listCameras,
                   "List the cameras of this machine (their --camera numbers, names and sizes) and stop");
  command.add_option("--record-video", o.recordVideo,
                     "Also write the pictures the tracker sees to a video that --video plays back: .avi (MJPEG), "
                     ".mp4 (H.264, a tenth of the size) or .y4m (uncompressed)")
      ->check([](const std::string& file) { return vision::videoFileProblem(file); });
  command.add_option("--calibration", o.calibration, "OpenCV calibration file of the camera (see arbook calibrate)");
  o.fovOption = command.add_option("--fov", o.fov, "Vertical field of view in degrees, without a calibration file")
      ->check(finiteRange(10.0, 150.0));
  command.add_option("--lost-after", o.lostAfter, "Pictures a page may fail to verify before it is lost")
      ->check(CLI::Range(1, 1000));
  command.add_option("--detection", o.detection,
                     "Where pages are looked for: in-frame, next-frame (a worker; results in the next frame) or "
                     "background (a worker the frames never wait for); by default background for a live camera "
                     "and in a window, next-frame otherwise")
      ->check(CLI::IsMember({"in-frame", "next-frame", "background"}));
}

namespace {

// The source that needs no scene: a live camera, a video or a picture
// folder, with its recording (null for the synthetic camera).
std::unique_ptr<vision::CameraSource> openPlainSource(const CameraOptions& o, platform::Engine& engine) {
  vision::LensSetting lens{o.calibration, o.fov};
  std::unique_ptr<vision::CameraSource> source;
  // The sources are tried in this order, and null comes back when none of the three is set. The
  // callers rely on that or rule it out first.
  if (o.camera >= 0) {
    const std::optional<cv::Size> asked =
        o.cameraSize.empty() ? std::nullopt : pictureSize(o.cameraSize);
#ifdef __EMSCRIPTEN__
    source = platform::web::openPageCamera(lens, o.fovOption && o.fovOption->count() > 0);  // whatever the number
#else
    // An empty cv::Size stands for no request, which leaves the size to the camera.
    source = vision::openLiveCamera(o.camera, lens, asked.value_or(cv::Size()));
#endif
    // The size asked for is only a wish, so the log tells what the opened source reports: asking
    // for 1280x720 and getting 640x480 gives a warning with both sizes.
    const cv::Size given = source->size();
    if (asked && *asked != given)
      engine.log().warn(fmt::format("camera {}: asked for {}x{}, it gives {}x{}; the pictures are {}x{}", o.camera,
                                    asked->width, asked->height, given.width, given.height, given.width,
                                    given.height));
    else
      engine.log().info(fmt::format("camera {}: pictures of {}x{}", o.camera, given.width, given.height));
    if (o.calibration.empty())
      engine.log().warn(fmt::format("camera {}: no --calibration, so poses use a guessed lens ({:.3g} degrees vertical "
                                    "field of view, no distortion); measure the camera with arbook calibrate",
                                    o.camera, source->intrinsics().verticalFieldOfView()));
  } else if (!o.video.empty()) {
    source = vision::openVideoFile(o.video, lens);
  } else if (!o.images.empty()) {
    source = vision::openImageFolder(o.images, lens);
  }
  return source;
}

// `source` with the recordings the options ask for.
std::unique_ptr<vision::CameraSource> withRecordings(std::unique_ptr<vision::CameraSource> source,
                                                     const CameraOptions& o, platform::Engine& engine) {
  // The clip wrapper goes on first and the video wrapper round it, so one chain of sources serves
  // both files when both are asked for.
  if (!o.clip.empty()) source = std::make_unique<vision::RecordingSource>(std::move(source), o.clip, 30);
  // A rate of zero or less means the source has none of its own. A fixed step of 1/60 s then gives
  // 60, the rounding taking away the small error of the division.
  if (!o.recordVideo.empty()) {
    // A video's own rate, else the frames' (one picture a frame).
    const double fps = source->framesPerSecond() > 0 ? source->framesPerSecond()
                                                     : std::round(1.0 / engine.fixedStep());
    // The callback keeps a reference to the engine's log and may use it during recording, so the
    // engine must outlive the source.
    platform::Log& log = engine.log();
    auto recording = std::make_unique<vision::RecordingSource>(
        std::move(source), o.recordVideo, fps,
        [&log](const std::string& problem) { log.error("--record-video: " + problem); });
    // The recorder has to be described before the next line moves `recording` away.
    log.info(fmt::format("recording the pictures to {}: {}", o.recordVideo, recording->recorder().describe()));
    source = std::move(recording);
  }
  return source;
}

}  // namespace

void openCameraSource(const CameraOptions& o, platform::Engine& engine) {
  // Calling this again does nothing while a source is parked. The synthetic camera is left out
  // because its pages come from a scene that is not open yet.
  if (o.opened || o.syntheticCamera()) return;
  // The options are const, but `opened` is mutable so that the source can be parked there. Without
  // a chosen source nothing is stored.
  if (std::unique_ptr<vision::CameraSource> source = openPlainSource(o, engine))
    o.opened = withRecordings(std::move(source), o, engine);
}

std::unique_ptr<vision::CameraTracker> makeCameraTracker(const CameraOptions& o, platform::Engine& engine) {
  vision::LensSetting lens{o.calibration, o.fov};
  std::unique_ptr<vision::CameraSource> source;
  // The move empties `opened`, so the parked source goes to one tracker only; a later call opens
  // its source again.
  if (o.opened) {
    source = std::move(o.opened);
  } else if (!o.syntheticCamera()) {
    // This route needs a camera, video or folder to be set, since openPlainSource gives null
    // otherwise.
    source = withRecordings(openPlainSource(o, engine), o, engine);
  } else {
    const cv::Size size = pictureSize(o.pictureSize).value_or(cv::Size(640, 480));
    std::vector<vision::SyntheticPage> pages;
    std::vector<std::string> names;
    // The pages are those of the engine's running scene, so the scene has to be open by now.
    // `names` is filled alongside `pages` because the motion needs the names and the pages are
    // moved into the camera later.
    for (const vision::PageImage& p : vision::scenePages(engine)) {
      cv::Mat image;
      try {
        image = vision::readPicture(p.file, cv::IMREAD_COLOR);
      } catch (const std::runtime_error& e) {
        // The message puts the file and page in front, so only the rest of the reader's text is
        // wanted here, with 'not found' put in plainer words.
        const std::string what = vision::problemWithout(e, p.file);
        throw std::runtime_error(fmt::format("{}: page '{}': {}", p.file.string(), p.name,
                                             what == "not found" ? "the page image is missing" : what));
      }
      pages.push_back({p.name, image, p.width});
      names.push_back(p.name);
    }
    std::uint64_t seed = o.seed;
    // In a window each page stays long enough to pinch and turn its model.
    const int framesEach = o.realTime ? 300 : 45;
    std::vector<vision::MotionSegment> motion;
    // 'hold:' is five characters, so 'hold:cat' leaves 'cat'. The page is looked up before the
    // camera is built, so a misspelt name is answered with the nearest page names; a bare 'hold:'
    // fails in the same way.
    if (o.motion.starts_with("hold:")) {
      const std::string page = o.motion.substr(5);
      if (std::find(names.begin(), names.end(), page) == names.end())
        throw std::runtime_error(fmt::format("--synthetic hold:{}: the scene has no page '{}'{}", page, page,
                                             didYouMean(nearestNames(page, names))));
      motion = vision::SyntheticCamera::hold(page);
    } else if (o.motion.empty()) {
      motion = vision::SyntheticCamera::gentleTour(names, framesEach);
    } else {
      motion = vision::loadMotionFile(o.motion, names, seed);
    }
    // The camera takes over the pages and the motion, so neither may be used after this line.
    auto camera =
        std::make_unique<vision::SyntheticCamera>(std::move(pages), lens.forSize(size), std::move(motion), seed);
    // The tour follows the scene: a book opened from the menus shows its own pages.
    if (o.motion.empty()) camera->followScenes(framesEach, o.realTime);
    source = withRecordings(std::move(camera), o, engine);
  }
  vision::TrackerSettings settings;
  settings.lostAfter = o.lostAfter;
  // A mode given by the user wins. Otherwise a live camera or a window gets background detection
  // and the rest next-frame: --video alone is next-frame, --video in a window background. When a
  // default is chosen, the reference holds a temporary string that lives to the end of the
  // function.
  const std::string& mode = !o.detection.empty() ? o.detection : o.camera >= 0 || o.realTime ? "background" : "next-frame";
  // Text other than the first two falls to NextFrame; the option's own check has limited it to the
  // three modes.
  const vision::Detection detection = mode == "in-frame"     ? vision::Detection::InFrame
                                      : mode == "background" ? vision::Detection::Background
                                                             : vision::Detection::NextFrame;
  auto tracker = std::make_unique<vision::CameraTracker>(std::move(source), settings, detection);
  // Attaching is the last step, once source and settings are complete. The caller owns the tracker
  // from here on.
  tracker->attach(engine);
  return tracker;
}

}  // namespace arbook
