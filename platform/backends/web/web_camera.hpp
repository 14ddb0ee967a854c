#pragma once
// The browser's camera as a camera source (the web build only): the page
// opens the camera with getUserMedia (apps/web/site/camera.js) and each
// read() copies the <video>'s current picture into the tracker's frame.
#include <memory>

#include "platform/backends/vision/camera_source.hpp"
#include "platform/backends/vision/sources.hpp"

namespace platform::web {

// A phone's rear camera as a pinhole: the common 26 mm (35 mm equivalent)
// main lens on a 4:3 sensor spans 67 degrees along the picture's long side,
// 53 across, whichever way the phone is held.
inline constexpr double kPhoneLongSideDegrees = 67.4;
inline constexpr double kPhoneShortSideDegrees = 53.1;

// The page's camera, whose size is the picture the browser gives (640x480
// asked). Its lens: the calibration file when `lens` names one, else the
// field of view `lens` gives when `fieldOfViewGiven`, else the phone lens
// above. Throws std::runtime_error with a one-line message when the page
// has not opened a camera (not allowed, none there, not a secure page).
std::unique_ptr<vision::CameraSource> openPageCamera(vision::LensSetting lens, bool fieldOfViewGiven);

// Milliseconds of the main thread's last frame, for the page's figures
// (Module.onFrameTime); a no-op when the page does not listen.
void reportFrameTime(double milliseconds);

}  // namespace platform::web
