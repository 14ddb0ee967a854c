#pragma once
// Pinch scaling of the model last pressed.
//
// Pressing a model that carries onClickForScaling makes it the scaling
// target, one for the whole app. CSharpscaling watches the touches: when a
// second finger comes down it remembers the finger distance and the target's
// local scale; as long as both remain, the target's scale is the remembered
// scale times (distance now / remembered distance), the same on every axis. The ratio is always taken against the remembered start, so a pinch
// that returns to its starting distance restores the starting scale exactly.
#include "platform/classdb.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"

namespace arbook::interaction {

class CSharpscaling : public platform::Component {
  ARBOOK_CLASS(CSharpscaling)

 public:
  // The current scaling target, shared by every CSharpscaling. Empty until
  // the first press on a scalable model; it survives scene switches and
  // reads as empty once its object is gone.
  static platform::ObjectSlot ScaleTransform;

  // Written by the frame tick when the second finger comes down.
  float initialFingersDistance = 0.0f;  // pixels between the first two touches
  platform::Vec3 initialScale{0.0f};    // the target's local scale then

 private:
  void onTick() override;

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
