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
class ModelGallery : public platform::Component {
  ARBOOK_CLASS(ModelGallery)

 public:
  platform::ObjectSlot Models;  // the object whose children are the models
  platform::ObjectSlot Count;   // where "N of M" is written

  void Next();
  void Previous();
  int shown() const { return index; }

 private:
  void onStart() override;
  void show(int step);
  int index = 0;  // the child shown
};

}  // namespace arbook::shell
