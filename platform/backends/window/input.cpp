/*
 * Translates SDL events into the engine's next input and into actions queued on the engine. A left
 * press takes one path: a two-finger pinch, a slider, a button or the scene. The members set by
 * that press steer the moves that follow, until mouseUp() or releaseAll() clears them. Events and
 * control rectangles are in window pixels, while the engine gets points converted by toScreen(),
 * so handle() stores the window size before anything else.
 */
#include "platform/backends/window/input.hpp"

#include <algorithm>

#include "platform/backends/window/scenario_recorder.hpp"

namespace platform::window {

namespace {

// Other mouse buttons give -1, which handle() drops before it can be used as an index.
int buttonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return static_cast<int>(MouseButton::Left);
    case SDL_BUTTON_RIGHT: return static_cast<int>(MouseButton::Right);
    case SDL_BUTTON_MIDDLE: return static_cast<int>(MouseButton::Middle);
    default: return -1;
  }
}

int keyIndex(SDL_Keycode k) {
  switch (k) {
    case SDLK_SPACE: return static_cast<int>(Key::Space);
    case SDLK_ESCAPE: return static_cast<int>(Key::Escape);
    case SDLK_RETURN: return static_cast<int>(Key::Return);
    case SDLK_LEFT: return static_cast<int>(Key::Left);
    case SDLK_RIGHT: return static_cast<int>(Key::Right);
    case SDLK_UP: return static_cast<int>(Key::Up);
    case SDLK_DOWN: return static_cast<int>(Key::Down);
    default: return -1;
  }
}

}  // namespace

// A second Began for a listed id is ignored, and any other phase for an unlisted id is dropped.
// Began then Moved in one frame stays Began at the newer position; Began then Ended becomes Ended.
void InputBridge::setTouch(int id, TouchPhase phase, glm::vec2 screen) {
  std::vector<Touch>& touches = engine_.nextInput().touches;
  auto it = std::find_if(touches.begin(), touches.end(), [id](const Touch& t) { return t.id == id; });
  if (phase == TouchPhase::Began) {
    if (it == touches.end()) touches.push_back({id, TouchPhase::Began, screen});
    return;
  }
  if (it == touches.end()) return;
  it->position = screen;
  // A touch that came down this frame keeps its Began until it is published.
  if (phase != TouchPhase::Moved || it->phase != TouchPhase::Began) it->phase = phase;
}

void InputBridge::slideTo(float x) {
  if (!slidingObject_.get()) return;
  Slider* s = slider_;
  // With the track starting at 100 and 200 wide, x 150 gives 0.25, which is 2.5 on a range of 0 to
  // 10. Dragging past an end holds the value there.
  const float t = std::clamp((x - sliderLeft_) / sliderWidth_, 0.0f, 1.0f);
  const float value = s->minimum + t * (s->maximum - s->minimum);
  ObjectRef ref = slidingObject_;
  if (recorder_) recorder_->slide(ref.get()->path(), value);
  // The action runs later, when the object may be gone, so the reference is checked again before
  // the plain slider pointer is used.
  engine_.queueAction([ref, s, value] {
    if (ref.get()) s->userMove(value);
  });
}

void InputBridge::mouseDown(int b, glm::vec2 pixel, bool ctrl, const UiLayout& ui) {
  InputState& in = engine_.nextInput();
  in.pointer = Vec3(toScreen(pixel), 0.0f);
  in.held[static_cast<std::size_t>(b)] = true;
  in.down[static_cast<std::size_t>(b)] = true;
  if (b != static_cast<int>(MouseButton::Left)) return;
  // Tested before the controls, so a ctrl press over a button starts a pinch and doesn't press it.
  if (ctrl) {
    pinching_ = true;
    const glm::vec2 centre = 0.5f * glm::vec2(window_);
    setTouch(kEmulatedFirst, TouchPhase::Began, toScreen(pixel));
    // The second finger is the pointer mirrored through the centre: in an 800x600 window, a press
    // at (500, 300) puts it at (300, 300).
    setTouch(kEmulatedFirst + 1, TouchPhase::Began, toScreen(2.0f * centre - pixel));
    return;
  }
  if (const UiItem* item = ui.hit(pixel)) {
    if (item->shade) return;  // behind a veil: nothing to press
    if (item->slider) {
      slidingObject_ = ObjectRef(item->object);
      slider_ = item->slider;
      sliderLeft_ = item->rect.x;
      // At least 1, because slideTo() divides by it.
      sliderWidth_ = std::max(1.0f, item->rect.z);
      slideTo(pixel.x);
    } else {
      pressedButton_ = ObjectRef(item->object);
      button_ = item->button;
    }
    return;
  }
  scenePress_ = true;
  if (recorder_) recorder_->pointerPress(glm::vec2(in.pointer));
  // scenePress_ records that the scene received this press, so that a matching release is queued
  // later.
  engine_.queuePressAt(in.pointer);
}

void InputBridge::mouseUp(int b, glm::vec2 pixel, const UiLayout& ui) {
  InputState& in = engine_.nextInput();
  in.pointer = Vec3(toScreen(pixel), 0.0f);
  in.held[static_cast<std::size_t>(b)] = false;
  if (b != static_cast<int>(MouseButton::Left)) return;
  if (pinching_) {
    pinching_ = false;
    setTouch(kEmulatedFirst, TouchPhase::Ended, toScreen(pixel));
    setTouch(kEmulatedFirst + 1, TouchPhase::Ended, toScreen(glm::vec2(window_) - pixel));
  }
  if (pressedButton_.get()) {
    const UiItem* item = ui.hit(pixel);
    if (item && item->object == pressedButton_.get()) {
      // Copies are captured because the members are reset below, before the queued click runs.
      ObjectRef ref = pressedButton_;
      Button* button = button_;
      if (recorder_) recorder_->click(ref.get()->path());
      engine_.queueAction([ref, button] {
        if (ref.get()) button->click();
      });
    }
  }
  pressedButton_ = {};
  slidingObject_ = {};
  if (scenePress_) {
    if (recorder_) recorder_->pointerRelease();
    engine_.queueRelease();
  }
  scenePress_ = false;
}

void InputBridge::mouseMove(glm::vec2 pixel) {
  // Stored even when a scenario owns the pointer, since hovering reads it through mousePixel().
  mouse_ = pixel;
  if (scripted_ && !scenePress_ && !slidingObject_.get() && !pinching_) return;
  engine_.nextInput().pointer = Vec3(toScreen(pixel), 0.0f);
  if (scenePress_ && recorder_) recorder_->pointerMove(toScreen(pixel));
  if (slidingObject_.get()) slideTo(pixel.x);
  if (pinching_) {
    setTouch(kEmulatedFirst, TouchPhase::Moved, toScreen(pixel));
    setTouch(kEmulatedFirst + 1, TouchPhase::Moved, toScreen(glm::vec2(window_) - pixel));
  }
}

// Once focus is lost the release events may not arrive, so everything held is ended here: touches
// are cancelled, a pressed button gets no click, and a scene press gets its release.
void InputBridge::releaseAll() {
  InputState& in = engine_.nextInput();
  in.held = {};
  for (Touch& t : in.touches) t.phase = TouchPhase::Cancelled;
  fingers_.clear();
  pinching_ = false;
  pressedButton_ = {};
  slidingObject_ = {};
  if (scenePress_) {
    if (recorder_) recorder_->pointerRelease();
    engine_.queueRelease();
  }
  scenePress_ = false;
}

void InputBridge::handle(const SDL_Event& e, const UiLayout& ui, glm::ivec2 window) {
  // Kept at 1 or more, since toScreen() may divide by the window's size.
  window_ = glm::max(window, glm::ivec2(1));
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (const int b = buttonIndex(e.button.button); b >= 0)
        mouseDown(b, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                  (SDL_GetModState() & KMOD_CTRL) != 0 && e.button.which != SDL_TOUCH_MOUSEID, ui);
      break;
    case SDL_MOUSEBUTTONUP:
      if (const int b = buttonIndex(e.button.button); b >= 0)
        mouseUp(b, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}, ui);
      break;
    case SDL_MOUSEMOTION:
      mouseMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window, so 0.5 across an 800-pixel window
      // is pixel 400.
      const glm::vec2 pixel(e.tfinger.x * static_cast<float>(window_.x), e.tfinger.y * static_cast<float>(window_.y));
      auto it = std::find(fingers_.begin(), fingers_.end(), static_cast<std::int64_t>(e.tfinger.fingerId));
      int id;
      if (it != fingers_.end()) {
        id = static_cast<int>(it - fingers_.begin());
      } else if (e.type == SDL_FINGERDOWN) {
        // The lowest free touch id, as phones number their fingers.
        auto freeSlot = std::find(fingers_.begin(), fingers_.end(), -1);
        // If fingers 0 and 1 are down and 0 lifts, the next finger takes id 0. The list grows when
        // no slot is free.
        if (freeSlot == fingers_.end()) freeSlot = fingers_.insert(fingers_.end(), -1);
        *freeSlot = static_cast<std::int64_t>(e.tfinger.fingerId);
        id = static_cast<int>(freeSlot - fingers_.begin());
      } else {
        // A motion or lift from an unknown finger, such as one still down after releaseAll(), is
        // ignored until it touches again.
        break;
      }
      if (e.type == SDL_FINGERDOWN) {
        setTouch(id, TouchPhase::Began, toScreen(pixel));
      } else if (e.type == SDL_FINGERMOTION) {
        setTouch(id, TouchPhase::Moved, toScreen(pixel));
      } else {
        setTouch(id, TouchPhase::Ended, toScreen(pixel));
        // The slot is marked free rather than erased, because a finger's index is its touch id and
        // erasing would renumber the others.
        fingers_[static_cast<std::size_t>(id)] = -1;
      }
      break;
    }
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (const int k = keyIndex(e.key.keysym.sym); k >= 0) engine_.nextInput().keysDown[static_cast<std::size_t>(k)] = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      break;
    default: break;
  }
}

}  // namespace platform::window
