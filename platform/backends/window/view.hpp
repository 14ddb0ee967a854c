#pragma once
// Where the scene is seen from: the main camera's pose and lens, or the
// camera picture's intrinsics, as a view and projection on the window.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/backends/vision/camera_source.hpp"
#include "platform/runtime/engine.hpp"

namespace platform::window {

// Where the scene is seen from and how it lands on the window.
struct View {
  glm::ivec2 size{1, 1};       // pixels of the part of the window the scene is drawn in
  glm::ivec2 origin{0, 0};     // that part's top left corner in the window
  glm::ivec2 windowSize{0, 0}; // the whole window (bars about that part are black); 0: `size`
  glm::mat4 view{1.0f};        // world to camera (x right, y up, z forward)
  glm::mat4 projection{1.0f};  // camera to clip space
  glm::vec4 picture{0.0f};     // where the camera picture lies: x, y (top left), width, height in pixels
  float verticalFieldOfView = 60.0f;  // degrees, as the window shows it

  // The nearest and farthest distances drawn, scene units.
  static constexpr float kNear = 0.01f;
  static constexpr float kFar = 100.0f;

  // The window pixel (origin top left, bars included) a world point lands
  // on; false when it lies behind the camera.
  bool project(const glm::vec3& world, glm::vec2& pixel) const;
};

// The view of the engine's main camera (or one at the origin looking along
// +z when no camera is shown) on a window of `size`. With `intrinsics` the
// picture of that camera fills the window (cropped, not stretched) and the
// projection follows it; without, the main camera's field of view is used.
View makeView(Engine& engine, glm::ivec2 size, const vision::Intrinsics* intrinsics);

// Where a screen of `shape`'s proportions is drawn in a window of `window`
// pixels: the largest such rectangle, centred, in whole pixels (x, y of its
// top left corner, width, height), with black bars on the two sides left
// over; the whole window when `shape` has no area.
glm::ivec4 letterbox(glm::ivec2 window, glm::vec2 shape);

}  // namespace platform::window
