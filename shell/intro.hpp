#pragma once
// The intro: a logo animation, a text animation, the logo's fade and the
// first screen's animation on a fixed timetable, removing the intro's two
// overlay objects on the way.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/routine.hpp"

namespace platform {
class AnimationPlayer;
}

namespace arbook::shell {

class AnimationController : public platform::Component {
  ARBOOK_CLASS(AnimationController)

 public:
  platform::ObjectSlot AnimObj;  // carries the animation player that plays every state

 private:
  void onStart() override;
  platform::Routine Intro();
  void play(const char* state);
  void removeTagged(const char* tag);
};

}  // namespace arbook::shell
