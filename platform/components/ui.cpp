/*
 * Registers the UI controls' fields and handlers, and carries out the changes made to them. Text,
 * fill, clicks and slider moves by the user are recorded with the engine under the object's path.
 * The user's actions first check that the control is enabled and its object active in the
 * hierarchy, and may end by firing the control's event list.
 */
#include "platform/components/ui.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace platform {

void FieldTraits<ScreenAnchor>::assign(ScreenAnchor& out, const nlohmann::json& v, FieldResolver&) {
  static const std::pair<std::string_view, ScreenAnchor> names[] = {
      {"flow", ScreenAnchor::Flow},         {"center", ScreenAnchor::Center},
      {"top", ScreenAnchor::Top},           {"bottom", ScreenAnchor::Bottom},
      {"left", ScreenAnchor::Left},         {"right", ScreenAnchor::Right},
      {"topLeft", ScreenAnchor::TopLeft},   {"topRight", ScreenAnchor::TopRight},
      {"bottomLeft", ScreenAnchor::BottomLeft}, {"bottomRight", ScreenAnchor::BottomRight}};
  // A string that matches no name ends in the same error as a value of another type, and `out`
  // keeps its old anchor.
  if (v.is_string())
    for (const auto& [name, anchor] : names)
      if (v.get<std::string>() == name) {
        out = anchor;
        return;
      }
  throw DataError("expected a screen anchor (\"flow\", \"center\", \"top\", \"bottomRight\", ...), found " +
                  jsonExcerpt(v));
}

void Button::bind(ClassBuilder<Button>& b) {
  b.field("clicked", &Button::clicked).field("enabled", &Button::enabled).field("picture", &Button::picture);
  bindLayoutFields(b);
  b.handlerFiring("click", &Button::click, "clicked");
}

void Button::click() {
  if (!enabled || !object().activeInHierarchy()) return;
  // Recorded before firing, so the click comes ahead of whatever its bindings record.
  engine().record("click", {{"path", object().path()}});
  engine().fire(clicked);
}

void TextLabel::bind(ClassBuilder<TextLabel>& b) {
  b.field("text", &TextLabel::text);
  bindLayoutFields(b);
}

void TextLabel::setText(std::string value) {
  text = std::move(value);
  engine().record("text", {{"path", object().path()}, {"text", text}});
}

void ScreenShade::bind(ClassBuilder<ScreenShade>& b) { b.field("opacity", &ScreenShade::opacity); }

void FillImage::bind(ClassBuilder<FillImage>& b) {
  b.field("fill", &FillImage::fill);
  bindLayoutFields(b);
}

void FillImage::setFill(float v) {
  fill = std::clamp(v, 0.0f, 1.0f);
  engine().record("fill", {{"path", object().path()}, {"amount", fill}});
}

void Slider::bind(ClassBuilder<Slider>& b) {
  b.field("minimum", &Slider::minimum)
      .field("maximum", &Slider::maximum)
      .field("value", &Slider::value)
      .field("changed", &Slider::changed)
      .field("enabled", &Slider::enabled);
  bindLayoutFields(b);
}

float Slider::clamped(float v) const {
  // std::clamp is undefined when the lower bound exceeds the upper, which can happen between two
  // separate range writes: minimum 5 with maximum 1 gives 5.
  return minimum <= maximum ? std::clamp(v, minimum, maximum) : minimum;
}

void Slider::setMinimum(float v) {
  minimum = v;
  value = clamped(value);
}

void Slider::setMaximum(float v) {
  maximum = v;
  value = clamped(value);
}

void Slider::setValue(float v) { value = clamped(v); }

void Slider::userMove(float v) {
  if (!enabled || !object().activeInHierarchy()) return;
  const float next = clamped(v);
  // Recorded ahead of the equality test, so a move that changes nothing still leaves a record,
  // though it fires no events.
  engine().record("slider", {{"path", object().path()}, {"value", next}});
  if (next == value) return;
  // Stored before firing, so that handlers read the new value.
  value = next;
  engine().fire(changed);
}

}  // namespace platform
