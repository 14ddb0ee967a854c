#pragma once
// UI controls usable from scene data. Changes made to them are reported to the
// engine's observers (and so to the trace).
#include <string>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/events.hpp"

namespace platform {

// A button: a click fires its bindings in order.
class Button : public Component {
  ARBOOK_CLASS(Button)

 public:
  EventList clicked;
  bool enabled = true;
  // A user's click (scenario, desktop input). Does nothing while the
  // button's object is hidden or the button is not enabled.
  void click();
};

// A line of text on screen.
class TextLabel : public Component {
  ARBOOK_CLASS(TextLabel)

 public:
  std::string text;
  void setText(std::string value);
};

// An image drawn partly, from empty (0) to full (1).
class FillImage : public Component {
  ARBOOK_CLASS(FillImage)

 public:
  float fill = 1.0f;
  // Clamped to [0, 1].
  void setFill(float value);
};

// A slider between a minimum and a maximum. A change by the user fires
// `changed`; a write from code does not.
class Slider : public Component {
  ARBOOK_CLASS(Slider)

 public:
  float minimum = 0.0f;
  float maximum = 1.0f;
  float value = 0.0f;
  EventList changed;
  bool enabled = true;

  // Writes from code: clamped to the range, no events.
  void setMinimum(float v);
  void setMaximum(float v);
  void setValue(float v);
  // The user moved the handle to `v`: clamped, then the events fire when the
  // value changed.
  void userMove(float v);

 private:
  float clamped(float v) const;
};


}  // namespace platform
