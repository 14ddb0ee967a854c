#pragma once
// UI controls usable from scene data. Changes made to them are reported to the
// engine's observers (and so to the trace).
#include <string>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/events.hpp"

namespace platform {

// Where a control sits on the screen. `Flow` (the default) stacks the
// object's controls in a column down the middle of the screen, in scene
// order; the others pin the control to that point of the screen.
enum class ScreenAnchor { Flow, Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

// In scene data: "flow", "center", "top", "bottom", "left", "right",
// "topLeft", "topRight", "bottomLeft" or "bottomRight".
template <>
struct FieldTraits<ScreenAnchor> {
  static constexpr FieldKind kind = FieldKind::Other;  // a choice, not free text
  static void assign(ScreenAnchor& out, const nlohmann::json& v, FieldResolver&);
};

// What every UI control has: its place on the screen. Units are pixels of a
// screen whose shorter side is 1080 pixels, so a layout keeps its
// proportions on any window. The control's own point that matches the anchor
// (its top left corner for "topLeft", its centre for "center") sits at the
// anchor's point of the screen moved by `position` (x right, y up). A `size`
// of 0 on an axis takes the control's own default.
class UiControl : public Component {
 public:
  ScreenAnchor anchor = ScreenAnchor::Flow;
  Vec3 position{0.0f};  // x, y; z unused
  Vec3 size{0.0f};      // width, height; z unused

  // Registers the layout fields for a class derived from this one.
  template <class T>
  static void bindLayoutFields(ClassBuilder<T>& b) {
    b.field("anchor", &UiControl::anchor).field("position", &UiControl::position).field("size", &UiControl::size);
  }
};

// A button: a click fires its bindings in order.
class Button : public UiControl {
  ARBOOK_CLASS(Button)

 public:
  EventList clicked;
  bool enabled = true;
  // A picture inside the content folder ("pages/Leafwise/kidscover.png")
  // shown on the button beside its caption; "" for none.
  std::string picture;
  // A drawing backend's handle for the picture, -1 until it has looked at
  // it. Not scene data.
  int pictureHandle = -1;
  // A user's click (scenario, desktop input). Does nothing while the
  // button's object is hidden or the button is not enabled.
  void click();
};

// A veil over the whole screen, drawn over the controls before it in scene
// order and under its own object's and those after it: shown, it dims what
// lies behind a dialog or a loading card, and the pointer reaches nothing
// behind it (the scene's models included). It has no place of its own.
class ScreenShade : public Component {
  ARBOOK_CLASS(ScreenShade)

 public:
  float opacity = 0.6f;  // 0 (clear) to 1 (black)
};

// A line of text on screen.
class TextLabel : public UiControl {
  ARBOOK_CLASS(TextLabel)

 public:
  std::string text;
  void setText(std::string value);
};

// An image drawn partly, from empty (0) to full (1).
class FillImage : public UiControl {
  ARBOOK_CLASS(FillImage)

 public:
  float fill = 1.0f;
  // Clamped to [0, 1].
  void setFill(float value);
};

// A slider between a minimum and a maximum. A change by the user fires
// `changed`; a write from code does not.
class Slider : public UiControl {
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
