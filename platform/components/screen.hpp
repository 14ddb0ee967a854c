#pragma once
// The screen the app runs on, for what has no camera to ask: 1080 x 1920
// pixels headless, the window's size in a window (which keeps it so).
#include <glm/vec2.hpp>

#include "platform/core/service.hpp"

namespace platform {

class Engine;

class Screen : public EngineService {
 public:
  explicit Screen(Engine&) {}
  glm::vec2 size{1080.0f, 1920.0f};  // pixels
  // The screen a running script says it was written for (`screen W H`),
  // none when 0: a window then gives the engine this screen in place of its
  // own and maps itself onto it, so pixel counts mean what they meant.
  glm::vec2 writtenFor{0.0f, 0.0f};
};

}  // namespace platform
