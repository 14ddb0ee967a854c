/*
 * Binds the controls' fields and the click handler by name, and carries changes to the engine.
 * User input on a button or slider must first pass the interactable and active-in-hierarchy test;
 * it is then recorded, and the bound events fire last. Text and fill writes are recorded without
 * events, and the slider's setters for code do neither.
 */
#include "platform/ui.hpp"

#include <algorithm>

#include "platform/engine.hpp"

namespace platform {

void Button::bind(ClassBuilder<Button>& b) {
  b.field("onClick", &Button::onClick).field("interactable", &Button::interactable);
  b.handler("click", &Button::click);
}

void Button::click() {
  if (!interactable || !object().activeInHierarchy()) return;
  engine().record("click", {{"path", object().path()}});
  engine().fire(onClick);
}

void TextLabel::bind(ClassBuilder<TextLabel>& b) { b.field("text", &TextLabel::text); }

void TextLabel::setText(std::string value) {
  text = std::move(value);
  engine().record("text", {{"path", object().path()}, {"text", text}});
}

void FillImage::bind(ClassBuilder<FillImage>& b) { b.field("fillAmount", &FillImage::fillAmount); }

void FillImage::setFillAmount(float v) {
  fillAmount = std::clamp(v, 0.0f, 1.0f);
  engine().record("fill", {{"path", object().path()}, {"amount", fillAmount}});
}

void Slider::bind(ClassBuilder<Slider>& b) {
  b.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", &Slider::value)
      .field("onValueChanged", &Slider::onValueChanged)
      .field("interactable", &Slider::interactable);
}

float Slider::clamped(float v) const {
  // std::clamp is undefined when the minimum exceeds the maximum, which can happen between two
  // setter calls. From the range 0 to 1, setMin(5) gives the value 5, and a following setMax(10)
  // keeps it.
  return minValue <= maxValue ? std::clamp(v, minValue, maxValue) : minValue;
}

void Slider::setMin(float v) {
  minValue = v;
  value = clamped(value);
}

void Slider::setMax(float v) {
  maxValue = v;
  value = clamped(value);
}

void Slider::setValue(float v) { value = clamped(v); }

void Slider::userMove(float v) {
  if (!interactable || !object().activeInHierarchy()) return;
  const float next = clamped(v);
  engine().record("slider", {{"path", object().path()}, {"value", next}});
  // A move that changes nothing is still recorded: at value 1 in the range 0 to 1, a drag to 1.5
  // records 1 and fires no event.
  if (next == value) return;
  // Stored before firing, so that handlers reading the slider see the new value.
  value = next;
  engine().fire(onValueChanged);
}

}  // namespace platform
