// The vision module's entry point (modules.hpp).
#include "apps/arbook/camera_options.hpp"
#include "apps/arbook/modules.hpp"

// Gathers the vision commands and camera functions into one table and returns its address under an
// unmangled C name, so a caller needs only this symbol to reach them.
extern "C" const arbook::VisionModule* arbook_vision_module() {
  // Static, so the returned pointer stays valid after the call.
  static const arbook::VisionModule module{
      .addPagesCommand = arbook::addPagesCommand,
      .addPagesPrintCommand = arbook::addPagesPrintCommand,
      .addCalibrateCommand = arbook::addCalibrateCommand,
      .addTrackingReportCommand = arbook::addTrackingReportCommand,
      .addCheckCommand = arbook::addCheckCommand,
      .addCameraOptions = arbook::addCameraOptions,
      .anyCamera = [](const arbook::CameraOptions& options) { return options.any(); },
      .listCameras = arbook::listCameras,
      .openCameraSource = arbook::openCameraSource,
      .makeCameraTracker = [](const arbook::CameraOptions& options,
                              platform::Engine& engine) -> std::unique_ptr<platform::PageTracker> {
        return arbook::makeCameraTracker(options, engine);
      },
      .cameraEnded =
          [](const platform::PageTracker& tracker) {
            // The cast is unchecked: the tracker must really be a CameraTracker, or the behaviour
            // is undefined.
            return static_cast<const platform::vision::CameraTracker&>(tracker).ended();
          },
  };
  return &module;
}
