#pragma once
// The models gallery: one model at a time out of a row of them, stepped
// through with previous and next.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook::shell {

// Shows one child of `Models` at a time and hides the others; `Next` and
// `Previous` step to the neighbour, going round at either end. `Count`, when
// set, is an object with a TextLabel that reads "3 of 150". The first child
// shows when the scene starts. An empty `Models` stops a step there (a
// contained null reference); a `Models` without children shows nothing.
//
// With a `swing`, `Models` turns to and fro about its up axis, `swing`
// degrees either side of the pose it started in, once every `swingSeconds`
// of game time; each model shown starts the swing again from that pose, so
// it first faces the viewer as it was placed, and a flat cut-out never turns
// edge-on (with a swing under 90 degrees).
class ModelGallery : public platform::Component {
  ARBOOK_CLASS(ModelGallery)

 public:
  platform::ObjectSlot Models;  // the object whose children are the models
  platform::ObjectSlot Count;   // where "N of M" is written
  float swing = 0.0f;           // degrees either side of the starting pose; 0: no swing
  float swingSeconds = 6.0f;    // one swing there and back, game time


  void Next();
  void Previous();
  int shown() const { return index; }

 private:
  void onStart() override;
  void onTick() override;
  void show(int step);
  int index = 0;  // the child shown
  float swingTime = 0.0f;  // game time since the model shown came up
  platform::Quat front{0.0f, 0.0f, 0.0f, 1.0f};  // the pose of `Models` the swing is about
};

}  // namespace arbook::shell
