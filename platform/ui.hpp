#pragma once
// UI controls usable from scene data. Changes made to them are reported to the
// engine's observers (and so to the trace).
#include <string>

#include "platform/classdb.hpp"
#include "platform/component.hpp"
#include "platform/events.hpp"

namespace platform {

// A button: a click fires its bindings in order.
class Button : public Component {
  ARBOOK_CLASS(Button)

 public:
  EventList onClick;
  bool interactable = true;
  // A user's click (scenario, desktop input). Does nothing while the
  // button's object is hidden or the button is not interactable.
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
  float fillAmount = 1.0f;
  // Clamped to [0, 1].
  void setFillAmount(float value);
};

// A slider between a minimum and a maximum. A change by the user fires
// `onValueChanged`; a write from code does not.
class Slider : public Component {
  ARBOOK_CLASS(Slider)

 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  EventList onValueChanged;
  bool interactable = true;

  // Writes from code: clamped to the range, no events.
  void setMin(float v);
  void setMax(float v);
  void setValue(float v);
  // The user moved the handle to `v`: clamped, then the events fire when the
  // value changed.
  void userMove(float v);

 private:
  float clamped(float v) const;
};


}  // namespace platform
