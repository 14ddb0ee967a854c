#pragma once
// Two small components that stand beside the animals books' switchboards, for
// trying content out on a phone without turning pages.
//
// `ADTesting` shows six animals for five seconds of game time when its scene
// starts, writing "Hello" as they appear and "ByeBye" as they go.
//
// `Demoactivation` places a copy of the template "General/Cube" into its scene
// when the scene starts; `activate` swaps the copy for one of "General/Inst",
// `UnLoadPrefab` removes it, and `Dactivate` does nothing.
#include <string_view>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/routine.hpp"

namespace arbook::animals {

class ADTesting : public platform::Component {
  ARBOOK_CLASS(ADTesting)

 public:
  platform::ObjectSlot Elephant;
  platform::ObjectSlot Bat;
  platform::ObjectSlot Beagle;
  platform::ObjectSlot Camel;
  platform::ObjectSlot CaneCorso;
  platform::ObjectSlot CapeBufflo;

  // How long the six stay shown, in seconds of game time.
  static constexpr float kShownSeconds = 5.0f;
  // The name the routine runs under (failure messages name it).
  static constexpr std::string_view kRoutineName = "ShowAndHide";

 private:
  void onStart() override;
  // Switch the six on, or off, in slot order.
  void Activation();
  void DActivation();
  platform::Routine showAndHide();
};

class Demoactivation : public platform::Component {
  ARBOOK_CLASS(Demoactivation)

 public:
  // Removes the copy placed last (at the end of the frame). Harmless when it
  // is gone already or was never made.
  void UnLoadPrefab();
  // Removes the copy placed last, then places a copy of "General/Inst".
  void activate();
  // Does nothing.
  void Dactivate();

  static constexpr std::string_view kStartTemplate = "General/Cube";
  static constexpr std::string_view kActivateTemplate = "General/Inst";

 private:
  void onStart() override;
  // Copies the template at `path` to the scene root and keeps the copy in
  // `temp`. A template the store does not hold is the engine's error: the
  // copy is not made and `temp` keeps what it had.
  void place(std::string_view path);

  // The copy placed last. Still refers to it after it was removed, and then
  // reads as empty.
  platform::ObjectSlot temp;
};

}  // namespace arbook::animals
