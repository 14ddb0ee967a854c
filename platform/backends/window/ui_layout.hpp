#pragma once
// Where the UI controls of the running scene sit on the window, and which
// one a screen point hits. No GL here.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/components/ui.hpp"
#include "platform/runtime/engine.hpp"

namespace platform::window {

// One shown object that carries UI controls, with its controls (null where
// it has none of that kind) and its rectangle in window pixels: x, y of the
// top left corner, width, height.
struct UiItem {
  SceneObject* object = nullptr;
  Button* button = nullptr;
  TextLabel* label = nullptr;
  FillImage* fill = nullptr;
  Slider* slider = nullptr;
  const ScreenShade* shade = nullptr;  // a veil over the whole window; the rest are null
  glm::vec4 rect{0.0f};

  bool contains(glm::vec2 pixel) const {
    return pixel.x >= rect.x && pixel.y >= rect.y && pixel.x < rect.x + rect.z && pixel.y < rect.y + rect.w;
  }
};

// Layout units to window pixels: the window's shorter side is 1080 units.
float uiScale(glm::ivec2 window);

class UiLayout {
 public:
  UiLayout() {
    items_.reserve(64);
    flowing_.reserve(64);
    columns_.reserve(8);
  }
  // Lays out every shown object with UI controls, in scene order (later
  // ones are drawn over earlier ones), on a screen of `window` pixels whose
  // top left corner lies at `origin` in the window (a letterboxed screen's):
  // the rectangles are the window's pixels. Objects under a page whose
  // content is not drawn are left out.
  void build(Engine& engine, glm::ivec2 window, glm::ivec2 origin = {0, 0});
  const std::vector<UiItem>& items() const { return items_; }
  // The topmost item at a window pixel (origin top left) that takes clicks
  // or slides, or a shade above every such item there (which takes the
  // pointer and does nothing), or null.
  const UiItem* hit(glm::vec2 pixel) const;

 private:
  struct Column {
    std::size_t first, count;  // into flowing_
    float width, height;       // pixels, before any shrinking
  };
  void visit(SceneObject& object);
  void placeFlow();
  std::vector<UiItem> items_;
  std::vector<std::size_t> flowing_;  // the items placed by the flow, in order
  std::vector<Column> columns_;
  glm::vec2 window_{1.0f};
  float scale_ = 1.0f;
};

}  // namespace platform::window
