/*
 * Each component here makes a single write to the shared device settings from its lifecycle hook:
 * the frame rate on creation, the others on start. The two orientation components write the same
 * setting, so whichever starts last decides it.
 */
#include "shell/display.hpp"

#include "platform/runtime/engine.hpp"
#include "platform/services/device.hpp"

namespace arbook::shell {

namespace {
constexpr int kTargetFrameRate = 60;
}

// These four components register no fields or handlers; being present in a scene is enough.
void FrameRate::bind(platform::ClassBuilder<FrameRate>&) {}
void ScreenSleep::bind(platform::ClassBuilder<ScreenSleep>&) {}
void LandscapeSide::bind(platform::ClassBuilder<LandscapeSide>&) {}
void PotraitSide::bind(platform::ClassBuilder<PotraitSide>&) {}

void FrameRate::onCreate() { engine().service<platform::DeviceSettings>().setTargetFrameRate(kTargetFrameRate); }

void ScreenSleep::onStart() { engine().service<platform::DeviceSettings>().setSleepTimeout(platform::kSleepNever); }

void LandscapeSide::onStart() {
  engine().service<platform::DeviceSettings>().setOrientation(platform::Orientation::LandscapeCounterClockwise);
}

void PotraitSide::onStart() { engine().service<platform::DeviceSettings>().setOrientation(platform::Orientation::Portrait); }

}  // namespace arbook::shell
