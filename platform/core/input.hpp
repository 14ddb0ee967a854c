#pragma once
// Input as components read it during a frame. A backend (the scenario driver
// or a desktop window) fills the next frame's state; the engine publishes it
// at the start of the frame.
#include <array>
#include <vector>

#include "platform/core/math.hpp"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  glm::vec2 position{0.0f};  // screen pixels, origin bottom left
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

// Keys the app reads; more can be added as scenes need them.
enum class Key { Space, Escape, Return, Left, Right, Up, Down, Count };

struct InputState {
  std::vector<Touch> touches;  // current touches, in the order they came down
  Vec3 pointer{0.0f};          // pointer position, screen pixels, z = 0
  std::array<bool, 3> held{};  // mouse buttons held
  std::array<bool, 3> down{};  // mouse buttons that went down this frame
  std::array<bool, static_cast<int>(Key::Count)> keysDown{};  // keys that went down this frame

  bool buttonHeld(MouseButton b) const { return held[static_cast<int>(b)]; }
  bool buttonDown(MouseButton b) const { return down[static_cast<int>(b)]; }
  bool keyDown(Key k) const { return keysDown[static_cast<int>(k)]; }
};

}  // namespace platform
