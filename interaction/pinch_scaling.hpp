#pragma once
// Pinch scaling of the model last pressed.
//
// A press on a model carrying onClickForScaling picks it as the one target
// the whole app scales. CSharpscaling reads the touches every frame. At the
// moment a second finger lands it notes how far apart the two fingers are and
// the target's local scale; from then on, while both fingers stay, it sets
// the target to that noted scale times (current spread / noted spread), alike
// on all three axes. Because the factor always refers back to the noted
// start, bringing the fingers back to their first spread gives back exactly
// the first scale.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace arbook::interaction {

class CSharpscaling : public platform::Component {
  ARBOOK_CLASS(CSharpscaling)

 public:
  // The current scaling target, shared by every CSharpscaling of `engine`.
  // Empty until the first press on a scalable model; it survives scene
  // switches and reads as empty once its object is gone. Each engine holds
  // its own.
  static platform::ObjectSlot& ScaleTransform(platform::Engine& engine);

  // Written by the frame tick when the second finger comes down.
  float initialFingersDistance = 0.0f;  // pixels between the first two touches
  platform::Vec3 initialScale{0.0f};    // the target's local scale then

 private:
  void onCreate() override;
  void onTick() override;

  platform::ObjectSlot* target_ = nullptr;  // this engine's ScaleTransform

  // What the remembered start belongs to: a pinch is applied only to the
  // target and the two fingers it was recorded with.
  platform::ObjectRef startTarget_;
  int startTouch0_ = -1;
  int startTouch1_ = -1;
};

// Marks a model as scalable: a press on it makes it the scaling target.
class onClickForScaling : public platform::Component {
  ARBOOK_CLASS(onClickForScaling)

 private:
  void onPress() override;
};

}  // namespace arbook::interaction
