/*
 * Keeps the app-wide display and power settings and reports them to the engine. Each setter stores
 * its value first and then records it by name, without a range check or a comparison, so setting
 * 60 twice gives two records.
 */
#include "platform/services/device.hpp"

#include <nlohmann/json.hpp>

#include "platform/runtime/engine.hpp"

namespace platform {

std::string_view orientationName(Orientation o) {
  switch (o) {
    case Orientation::AutoRotate: return "auto";
    case Orientation::Portrait: return "portrait";
    case Orientation::LandscapeCounterClockwise: return "landscapeCounterClockwise";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "auto";
}

void DeviceSettings::setTargetFrameRate(int fps) {
  frameRate_ = fps;
  engine_.record("setting", {{"name", "targetFrameRate"}, {"value", fps}});
}

void DeviceSettings::setSleepTimeout(int timeout) {
  sleep_ = timeout;
  // The two sentinels are recorded as words: -1 gives "never", -2 gives "system", while 30 stays
  // the number 30.
  nlohmann::json v = timeout == kSleepNever ? nlohmann::json("never")
                     : timeout == kSleepSystem ? nlohmann::json("system")
                                               : nlohmann::json(timeout);
  engine_.record("setting", {{"name", "sleepTimeout"}, {"value", v}});
}

void DeviceSettings::setOrientation(Orientation o) {
  orientation_ = o;
  engine_.record("setting", {{"name", "orientation"}, {"value", orientationName(o)}});
}

}  // namespace platform
