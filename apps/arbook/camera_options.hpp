#pragma once
// The camera options shared by the commands that run a book from pictures:
// where the pictures come from, the lens, and the tracker's settings.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "platform/backends/vision/camera_tracker.hpp"

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

namespace platform {
class Engine;
}

namespace arbook {

struct CameraOptions {
  int camera = -1;          // --camera N
  std::string video;        // --video FILE
  std::string images;       // --images DIR
  std::string motion;       // --synthetic [MOTION]: the motion file, empty for the gentle tour
  std::uint64_t seed = 1;   // --seed: the synthetic camera's noise and random motion
  std::string pictureSize = "640x480";  // --picture-size: the synthetic camera's pictures
  std::string calibration;  // --calibration FILE
  double fov = 60.0;        // --fov DEG, without a calibration file
  int lostAfter = platform::vision::TrackerSettings{}.lostAfter;  // --lost-after N
  std::string detection;    // --detection in-frame|next-frame|background; empty: by source
  std::string cameraSize;   // --camera-size WxH: the size asked of a live camera
  std::string recordVideo;  // --record-video FILE: the pictures the tracker saw, as a video
  bool listCameras = false; // --list-cameras: list them and stop
  std::string clip;         // --write-y4m FILE (not in --help): the pictures also written as a .y4m clip
  bool realTime = false;    // frames follow the wall clock (a window): detection in the background by default
  const CLI::Option* synthetic = nullptr;
  const CLI::Option* fovOption = nullptr;  // whether --fov was given
  // The camera, video or picture folder once openCameraSource() has opened
  // it, until makeCameraTracker() takes it.
  mutable std::unique_ptr<platform::vision::CameraSource> opened;

  bool any() const;
  bool syntheticCamera() const;
};

// Adds --camera N | --video FILE | --images DIR | --synthetic [MOTION]
// (one at most), --camera-size WxH, --list-cameras, --record-video FILE,
// --seed, --picture-size, --calibration FILE, --fov DEG and --lost-after N
// and --detection MODE to `command`.
void addCameraOptions(CLI::App& command, CameraOptions& options);

// Why `text` is not a picture size "WxH" with each side from 64 to 4096
// (badly written, or too small or too large), or "" when it is one.
std::string pictureSizeProblem(const std::string& text);

// `--list-cameras`: the cameras this machine has, one line each, or a line
// saying there are none and what to use instead. Gives the exit status.
int listCameras(std::ostream& out);

// A check for a number option: a finite number from `low` to `high` ("nan"
// and "inf" are refused, which a plain range check lets through).
CLI::Validator finiteRange(double low, double high);

// Opens a live camera, a video or a picture folder now, before the scene
// is opened, so that one that cannot open stops the command before anything
// else is done (the synthetic camera, which draws the scene's pages, is made
// with the tracker). Throws std::runtime_error with a one-line message.
void openCameraSource(const CameraOptions& options, platform::Engine& engine);

// Opens the chosen source (or takes the one opened already) and builds the tracker for the engine's running
// scene (call it after the scene is opened). Throws std::runtime_error with a
// one-line message naming the camera, file or page.
std::unique_ptr<platform::vision::CameraTracker> makeCameraTracker(const CameraOptions& options,
                                                                   platform::Engine& engine);

}  // namespace arbook
