#include "platform/backends/window/ui_layout.hpp"

#include <algorithm>

#include "platform/runtime/tracker.hpp"

namespace platform::window {

namespace {

constexpr float kFlowMargin = 60.0f;  // layout units kept free about the flowing items
constexpr float kFlowGap = 24.0f;

// The point of a rectangle (and of the screen) an anchor pins: 0 left or
// top, 0.5 centre, 1 right or bottom.
glm::vec2 pivot(ScreenAnchor a) {
  switch (a) {
    case ScreenAnchor::Flow:
    case ScreenAnchor::Top: return {0.5f, 0.0f};
    case ScreenAnchor::Center: return {0.5f, 0.5f};
    case ScreenAnchor::Bottom: return {0.5f, 1.0f};
    case ScreenAnchor::Left: return {0.0f, 0.5f};
    case ScreenAnchor::Right: return {1.0f, 0.5f};
    case ScreenAnchor::TopLeft: return {0.0f, 0.0f};
    case ScreenAnchor::TopRight: return {1.0f, 0.0f};
    case ScreenAnchor::BottomLeft: return {0.0f, 1.0f};
    case ScreenAnchor::BottomRight: return {1.0f, 1.0f};
  }
  return {0.5f, 0.5f};
}

// Layout units of a control whose size is left at 0.
glm::vec2 defaultSize(const UiItem& item) {
  if (item.slider) return {640.0f, 56.0f};
  if (item.fill) return {640.0f, 40.0f};
  if (item.button) return {560.0f, 100.0f};
  return {900.0f, 72.0f};
}

}  // namespace

float uiScale(glm::ivec2 window) { return static_cast<float>(std::max(1, std::min(window.x, window.y))) / 1080.0f; }

void UiLayout::build(Engine& engine, glm::ivec2 window, glm::ivec2 origin) {
  items_.clear();
  window_ = glm::vec2(window);
  scale_ = uiScale(window);
  flowing_.clear();
  for (SceneObject* root : engine.roots()) visit(*root);
  placeFlow();
  if (origin != glm::ivec2(0))
    for (UiItem& item : items_) {
      item.rect.x += static_cast<float>(origin.x);
      item.rect.y += static_cast<float>(origin.y);
    }
}

// The flowing items make columns, each as tall as the window allows, side
// by side; the block of columns is centred on the window, each column
// centred in it, each item centred in its column. A block wider than the
// window is shrunk to fit.
void UiLayout::placeFlow() {
  if (flowing_.empty()) return;
  const float margin = kFlowMargin * scale_, gap = kFlowGap * scale_;
  const float room = std::max(1.0f, window_.y - 2.0f * margin);
  columns_.clear();
  Column column{0, 0, 0.0f, 0.0f};
  for (std::size_t i = 0; i < flowing_.size(); ++i) {
    const glm::vec4& r = items_[flowing_[i]].rect;
    const float needs = column.height + (column.count ? gap : 0.0f) + r.w;
    if (column.count && needs > room) {
      columns_.push_back(column);
      column = {i, 0, 0.0f, 0.0f};
    }
    column.height += (column.count ? gap : 0.0f) + r.w;
    column.width = std::max(column.width, r.z);
    ++column.count;
  }
  columns_.push_back(column);
  float width = gap * static_cast<float>(columns_.size() - 1);
  for (const Column& c : columns_) width += c.width;
  const float shrink = std::min(1.0f, (window_.x - 2.0f * margin) / std::max(width, 1.0f));
  float x = 0.5f * (window_.x - width * shrink);
  for (const Column& c : columns_) {
    float y = 0.5f * (window_.y - c.height * shrink);
    for (std::size_t i = c.first; i < c.first + c.count; ++i) {
      glm::vec4& r = items_[flowing_[i]].rect;
      const glm::vec2 offset(r.x, r.y);  // the item's own position, kept here until now
      r.z *= shrink;
      r.w *= shrink;
      r.x = x + 0.5f * (c.width * shrink - r.z) + offset.x;
      r.y = y + offset.y;
      y += r.w + gap * shrink;
    }
    x += (c.width + gap) * shrink;
  }
}

void UiLayout::visit(SceneObject& o) {
  if (!o.activeSelf()) return;
  UiItem item;
  const UiControl* placed = nullptr;  // the first control that names its place
  const UiControl* first = nullptr;
  for (const auto& c : o.components()) {
    Component* comp = c.get();
    if (auto* anchor = dynamic_cast<PageAnchor*>(comp)) {
      if (!anchor->contentDrawn()) return;
      continue;
    }
    if (auto* shade = dynamic_cast<ScreenShade*>(comp)) {
      UiItem veil;
      veil.object = &o;
      veil.shade = shade;
      veil.rect = {0.0f, 0.0f, window_.x, window_.y};
      items_.push_back(veil);
      continue;
    }
    auto* control = dynamic_cast<UiControl*>(comp);
    if (!control) continue;
    if (!first) first = control;
    if (!placed && (control->anchor != ScreenAnchor::Flow || control->size.x > 0.0f || control->size.y > 0.0f))
      placed = control;
    if (auto* b = dynamic_cast<Button*>(control); b && !item.button) item.button = b;
    else if (auto* l = dynamic_cast<TextLabel*>(control); l && !item.label) item.label = l;
    else if (auto* f = dynamic_cast<FillImage*>(control); f && !item.fill) item.fill = f;
    else if (auto* s = dynamic_cast<Slider*>(control); s && !item.slider) item.slider = s;
  }
  if (first) {
    const UiControl& c = placed ? *placed : *first;
    const glm::vec2 own = defaultSize(item);
    const glm::vec2 size =
        scale_ * glm::vec2(c.size.x > 0.0f ? c.size.x : own.x, c.size.y > 0.0f ? c.size.y : own.y);
    const glm::vec2 offset = scale_ * glm::vec2(c.position.x, -c.position.y);  // y up in the scene data
    glm::vec2 topLeft(0.0f);  // a flowing item keeps its offset here until placeFlow()
    if (c.anchor == ScreenAnchor::Flow) {
      flowing_.push_back(items_.size());
    } else {
      const glm::vec2 p = pivot(c.anchor);
      topLeft = p * window_ - p * size;
    }
    topLeft += offset;
    item.object = &o;
    item.rect = {topLeft.x, topLeft.y, size.x, size.y};
    items_.push_back(item);
  }
  for (SceneObject* child : o.children()) visit(*child);
}

const UiItem* UiLayout::hit(glm::vec2 pixel) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (!it->contains(pixel)) continue;
    if (it->button || it->slider || it->shade) return &*it;
  }
  return nullptr;
}

}  // namespace platform::window
