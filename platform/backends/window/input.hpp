#pragma once
// SDL's mouse, touch and key events as the engine's input.
//
//   left button        a pointer press at that point: a button or slider
//                      under it takes it (a click fires when the button is
//                      let go over the same button), else it is pressed
//                      through picking; held buttons and the pointer
//                      position go to the input state
//   right, middle      held and went-down states only
//   touches            the engine's touches (a touchscreen pinches and drags)
//   ctrl + left drag   a second finger for desktops: touch 0 follows the
//                      pointer, touch 1 mirrors it through the window's
//                      centre, so dragging away from the centre pinches out
//   keys               space, escape, return and the arrow keys
#include <SDL.h>

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "platform/backends/window/ui_layout.hpp"
#include "platform/runtime/engine.hpp"

namespace platform::window {

class ScenarioRecorder;

class InputBridge {
 public:
  explicit InputBridge(Engine& engine) : engine_(engine) { fingers_.reserve(10); }
  // Feeds one event into the engine's next input. `window` is the window's
  // size in pixels; `ui` the controls as last drawn.
  void handle(const SDL_Event& event, const UiLayout& ui, glm::ivec2 window);
  // Drops what is held (the overlay took the mouse, the window lost focus).
  void releaseAll();
  // Writes down what the user does (null: nothing is written).
  void setRecorder(ScenarioRecorder* recorder) { recorder_ = recorder; }
  // While a scenario plays, the pointer is its own: the mouse moves it only
  // while it drags (a press of the window's own).
  void setScripted(bool scripted) { scripted_ = scripted; }
  // The engine's screen in pixels, which the window's pixels are scaled
  // onto (0 for the window's own), and where in the window it is drawn
  // (x, y of the top left corner, width, height; 0 wide for the whole
  // window): a letterboxed screen's pixels, the bars beyond its edges.
  void setScreen(glm::vec2 screen, glm::vec4 drawn = glm::vec4(0.0f)) {
    screen_ = screen;
    drawn_ = drawn;
  }
  // The engine's screen point (origin bottom left) at a window pixel.
  glm::vec2 toScreen(glm::vec2 pixel) const {
    const glm::vec4 d = drawn_.z > 0.0f ? drawn_ : glm::vec4(0.0f, 0.0f, glm::vec2(window_));
    const glm::vec2 p(pixel.x - d.x, d.y + d.w - pixel.y);
    return screen_.x > 0.0f ? p * screen_ / glm::vec2(d.z, d.w) : p;
  }
  // Where the mouse is in the window (pixels, origin top left).
  glm::vec2 mousePixel() const { return mouse_; }

  static constexpr int kEmulatedFirst = 1000;  // touch ids of the ctrl-drag fingers

 private:
  void mouseDown(int button, glm::vec2 pixel, bool ctrl, const UiLayout& ui);
  void mouseUp(int button, glm::vec2 pixel, const UiLayout& ui);
  void mouseMove(glm::vec2 pixel);
  void setTouch(int id, TouchPhase phase, glm::vec2 screen);
  void slideTo(float x);

  Engine& engine_;
  ScenarioRecorder* recorder_ = nullptr;
  glm::ivec2 window_{1, 1};
  glm::vec2 screen_{0.0f, 0.0f};  // the engine's screen when not the window's
  glm::vec4 drawn_{0.0f};         // where it is drawn in the window; 0 wide: the whole window
  ObjectRef pressedButton_;  // the button the left press went down on
  Button* button_ = nullptr;
  ObjectRef slidingObject_;  // the slider being dragged
  Slider* slider_ = nullptr;
  float sliderLeft_ = 0.0f, sliderWidth_ = 1.0f;
  bool scenePress_ = false;  // the left press went to the scene
  bool scripted_ = false;
  glm::vec2 mouse_{-1.0f, -1.0f};
  bool pinching_ = false;
  std::vector<std::int64_t> fingers_;  // SDL finger id for each touch id
};

}  // namespace platform::window
