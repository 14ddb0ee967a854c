#pragma once
// The commands whose code needs the page tracker (OpenCV) or the window
// (SDL2, OpenGL, Dear ImGui) come in two modules of the program, so that the
// other commands start without loading those libraries:
//
//   vision  pages, calibrate, tracking-report, check, and the camera
//           options of `run` and `play`
//   window  play (it needs the vision module too)
//
// The `arbook` program opens a module only when a command needs it
// (modules_open.cpp: arbook-vision.so and arbook-window.so beside the
// program); the tests and the other programs link both in
// (modules_linked.cpp), and for them every module is always open.
#include <memory>
#include <ostream>
#include <string>

#include "apps/arbook/commands.hpp"

namespace platform {
class Engine;
class PageTracker;
}  // namespace platform

namespace arbook {

struct CameraOptions;

// What the vision module hands the command line.
struct VisionModule {
  Command (*addPagesCommand)(CLI::App& app);
  Command (*addPagesPrintCommand)(CLI::App& pages);
  Command (*addCalibrateCommand)(CLI::App& app);
  Command (*addTrackingReportCommand)(CLI::App& app);
  Command (*addCheckCommand)(CLI::App& app);
  // The camera options of a command that runs a scene (camera_options.hpp).
  void (*addCameraOptions)(CLI::App& command, CameraOptions& options);
  bool (*anyCamera)(const CameraOptions& options);
  int (*listCameras)(std::ostream& out);  // --list-cameras
  // Opens a camera, video or picture folder before the scene opens.
  void (*openCameraSource)(const CameraOptions& options, platform::Engine& engine);
  // The camera's tracker, known outside the module as a page tracker only
  // (nothing outside it needs the camera tracker's type), and whether its
  // pictures have run out.
  std::unique_ptr<platform::PageTracker> (*makeCameraTracker)(const CameraOptions& options,
                                                              platform::Engine& engine);
  bool (*cameraEnded)(const platform::PageTracker& tracker);
};

// What the window module hands the command line.
struct WindowModule {
  Command (*addPlayCommand)(CLI::App& app);
};

// The modules' parts, or nullptr while that module is not open.
const VisionModule* visionModule();
const WindowModule* windowModule();

// Opens the vision module, and the window module too when `window` is set
// (opening one already open does nothing). On failure writes one line to
// `err` naming the module and `command` ("arbook pages"), and gives false.
bool openModules(bool window, const std::string& command, std::ostream& err);

}  // namespace arbook

// Each module's one entry point, found by name when it is opened.
extern "C" const arbook::VisionModule* arbook_vision_module();
extern "C" const arbook::WindowModule* arbook_window_module();
