#pragma once
// Display and power settings of the device. They belong to the app, not to a
// scene: a setting stays until it is set again.
#include <string_view>

#include "platform/core/service.hpp"

namespace platform {

enum class Orientation { AutoRotate, Portrait, LandscapeCounterClockwise };
std::string_view orientationName(Orientation o);

// Screen sleep time-out: a number of seconds, or one of these.
inline constexpr int kSleepNever = -1;   // keep the screen on while the app runs
inline constexpr int kSleepSystem = -2;  // whatever the system is set to

class DeviceSettings : public EngineService {
 public:
  explicit DeviceSettings(Engine& engine) : engine_(engine) {}

  int targetFrameRate() const { return frameRate_; }
  int sleepTimeout() const { return sleep_; }
  Orientation orientation() const { return orientation_; }

  // Each write is recorded (type "setting") with the new value.
  void setTargetFrameRate(int fps);
  void setSleepTimeout(int timeout);
  void setOrientation(Orientation o);

 private:
  Engine& engine_;
  int frameRate_ = -1;  // the platform's default
  int sleep_ = kSleepSystem;
  Orientation orientation_ = Orientation::AutoRotate;
};

}  // namespace platform
