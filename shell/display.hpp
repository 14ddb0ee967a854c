#pragma once
// App-wide display and power settings, each made once by a component when
// its scene comes up. The settings belong to the device and stay in force
// across scene switches until another of these components sets them again.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook::shell {

// 60 frames per second, set in the creation step, before any scene-start
// step of its scene.
class FrameRate : public platform::Component {
  ARBOOK_CLASS(FrameRate)

 private:
  void onCreate() override;
};

// Keeps the screen on while the app runs.
class ScreenSleep : public platform::Component {
  ARBOOK_CLASS(ScreenSleep)

 private:
  void onStart() override;
};

// Locks the screen to landscape, turned counter-clockwise from portrait.
class LandscapeSide : public platform::Component {
  ARBOOK_CLASS(LandscapeSide)

 private:
  void onStart() override;
};

// Locks the screen to portrait.
class PotraitSide : public platform::Component {
  ARBOOK_CLASS(PotraitSide)

 private:
  void onStart() override;
};

}  // namespace arbook::shell
