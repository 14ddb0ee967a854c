// The vision module's entry point (modules.hpp).
#include "apps/arbook/camera_options.hpp"
#include "apps/arbook/modules.hpp"

extern "C" const arbook::VisionModule* arbook_vision_module() {
  static const arbook::VisionModule module{
      .addPagesCommand = arbook::addPagesCommand,
      .addPagesPrintCommand = arbook::addPagesPrintCommand,
      .addCalibrateCommand = arbook::addCalibrateCommand,
      .addTrackingReportCommand = arbook::addTrackingReportCommand,
      .addCheckCommand = arbook::addCheckCommand,
      .addCameraOptions = arbook::addCameraOptions,
      .anyCamera = [](const arbook::CameraOptions& options) { return options.any(); },
      .listCameras = arbook::listCameras,
      .makeCameraTracker = arbook::makeCameraTracker,
  };
  return &module;
}
